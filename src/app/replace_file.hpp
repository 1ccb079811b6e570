#pragma once

#include <filesystem>
#include <string_view>

#include "app/result.hpp"

namespace quillet::app {

// Writes `text` beside `path` and renames it over `path`, creating the folder if needed: a
// reader (or the next start after a kill) finds the old contents or the new, never a mix.
Status replace_file(const std::filesystem::path& path, std::string_view text);

}  // namespace quillet::app
