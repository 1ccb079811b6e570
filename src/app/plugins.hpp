#pragma once

#include <nlohmann/json.hpp>

#include "app/build_settings.hpp"

namespace quillet::app {

// The plugin settings object of the application context: only the updater has settings there.
nlohmann::json plugin_settings(const BuildSettings& settings);

}  // namespace quillet::app
