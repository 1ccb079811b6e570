#pragma once

#include <filesystem>

#include "app/main_window_control.hpp"
#include "plugins/page_theme/page_theme.hpp"
#include "plugins/process/process_plugin.hpp"
#include "plugins/window_state/window_state_plugin.hpp"

namespace quillet::app {

// Ends the program the orderly way: the window closes (its state is saved) and the event loop
// returns; the shell then reads the status and whether a fresh instance is to start.
class ExitRequest final : public plugins::process::ProcessControl {
 public:
  explicit ExitRequest(MainWindowControl& window) : window_(window) {}

  void exit(int code) override;
  Status restart() override;

  int status() const noexcept { return status_; }
  bool restart_requested() const noexcept { return restart_; }

 private:
  MainWindowControl& window_;
  int status_ = 0;
  bool restart_ = false;
};

class WindowStateCommands final : public plugins::window_state::WindowStateControl {
 public:
  explicit WindowStateCommands(MainWindowControl& window) : window_(window) {}
  Status save() override;
  Status restore() override;

 private:
  MainWindowControl& window_;
};

// Remembers the page's theme beside the window state, so the next start paints its first frame
// in the page's colour. Made before the window shows, it paints the remembered theme at once.
class RememberedPageTheme final : public plugins::page_theme::PageThemeControl {
 public:
  RememberedPageTheme(MainWindowControl& window, std::filesystem::path file);
  Status apply(plugins::page_theme::PageTheme theme) override;

 private:
  MainWindowControl& window_;
  std::filesystem::path file_;
  plugins::page_theme::PageTheme current_;
};

}  // namespace quillet::app
