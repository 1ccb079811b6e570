#include "app/window_commands.hpp"

namespace quillet::app {

namespace page_theme = plugins::page_theme;

void ExitRequest::exit(int code) {
  status_ = code;
  window_.close();
}

Status ExitRequest::restart() {
  restart_ = true;
  window_.close();
  return ok_status();
}

Status WindowStateCommands::save() {
  window_.save_state();
  return ok_status();
}

Status WindowStateCommands::restore() {
  window_.restore_state();
  return ok_status();
}

RememberedPageTheme::RememberedPageTheme(MainWindowControl& window, std::filesystem::path file)
    : window_(window), file_(std::move(file)), current_(page_theme::load_theme(file_)) {
  window_.paint_background(page_theme::background_colour(current_));
}

Status RememberedPageTheme::apply(page_theme::PageTheme theme) {
  window_.paint_background(page_theme::background_colour(theme));
  if (theme == current_) return ok_status();
  if (auto saved = page_theme::save_theme(file_, theme); !saved) return saved;
  current_ = theme;
  return ok_status();
}

}  // namespace quillet::app
