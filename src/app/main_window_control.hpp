#pragma once

#include <string_view>

namespace quillet::app {

// The program's main window as the plugins act on it; each platform implements it over its own
// window.
class MainWindowControl {
 public:
  virtual ~MainWindowControl() = default;
  // Closes the window as the user would: its state is saved and the event loop ends.
  virtual void close() = 0;
  // Writes the window's geometry and flags to the window-state file now.
  virtual void save_state() = 0;
  // Puts the window back where the window-state file says, or at the configured size, centred.
  virtual void restore_state() = 0;
  // Paints the window behind the page in `colour` ("#rrggbb"): what shows before the page draws.
  virtual void paint_background(std::string_view colour) = 0;
};

}  // namespace quillet::app
