#include "app/plugins.hpp"

namespace quillet::app {

nlohmann::json plugin_settings(const BuildSettings& settings) {
  return {{"updater",
           {{"active", true},
            {"endpoints", {settings.updater_endpoint}},
            {"pubkey", settings.updater_pubkey},
            {"windows", {{"installMode", "passive"}}}}}};
}

}  // namespace quillet::app
