#include "plugins/display/display_plugin.hpp"

namespace quillet::plugins::display {

void register_display_command(bridge::Router& router, DisplayControl& control) {
  // Takes no arguments: the display's address is fixed, so the page cannot open anything else.
  router.add("window", "open_display", [&control](const nlohmann::json&, bridge::Reply reply) {
    if (auto opened = control.open(); !opened) {
      reply(opened.error());
      return;
    }
    reply(nlohmann::json(nullptr));
  });
}

}  // namespace quillet::plugins::display
