#pragma once

#include "app/result.hpp"
#include "bridge/router.hpp"

namespace quillet::plugins::display {

// The hall display: a second window that shows the round to the venue.
class DisplayControl {
 public:
  virtual ~DisplayControl() = default;
  // Opens the display, or brings the open one to the front; there is never more than one.
  virtual Status open() = 0;
};

// "plugin:window|open_display", which the capability table grants to the main window only.
void register_display_command(bridge::Router& router, DisplayControl& control);

}  // namespace quillet::plugins::display
