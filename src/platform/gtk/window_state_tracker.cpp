#include "platform/gtk/window_state_tracker.hpp"

#include <cstdio>

namespace quillet::gtk {
namespace {

namespace ws = plugins::window_state;

// Writes soon after a change too, so that a crash or a kill loses at most this much.
constexpr guint save_delay_ms = 1000;

// A saved position that no monitor shows any more (a display was unplugged) is ignored.
bool on_some_monitor(GtkWindow* window, int x, int y, int width, int height) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  const GdkRectangle wanted{x, y, width, height};
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkRectangle area{};
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    GdkRectangle overlap{};
    if (gdk_rectangle_intersect(&wanted, &area, &overlap) && overlap.width >= 64 && overlap.height >= 32) return true;
  }
  return false;
}

}  // namespace

WindowStateTracker::WindowStateTracker(GtkWindow* window, std::filesystem::path file, std::string label)
    : window_(window),
      file_(std::move(file)),
      label_(std::move(label)),
      configure_(window, "configure-event", G_CALLBACK(on_configure), this),
      window_state_(window, "window-state-event", G_CALLBACK(on_window_state), this) {}

void WindowStateTracker::restore(const app::WindowConfig& config) {
  const int width = static_cast<int>(config.width);
  const int height = static_cast<int>(config.height);
  state_ = {.width = width, .height = height, .has_size = true};

  auto saved_file = ws::load_state_file(file_);
  if (!saved_file) std::fprintf(stderr, "[window-state] %s; opening with the configured size\n", saved_file.error().message.c_str());
  const auto saved = saved_file ? saved_file->find(label_) : ws::StateFile::const_iterator{};
  const bool have_saved = saved_file && saved != saved_file->end();

  if (have_saved && saved->second.has_size) {
    state_.width = saved->second.width;
    state_.height = saved->second.height;
  }
  gtk_window_set_default_size(window_, state_.width, state_.height);

  if (have_saved && saved->second.has_position &&
      on_some_monitor(window_, saved->second.prev_x, saved->second.prev_y, state_.width, state_.height)) {
    state_.x = state_.prev_x = saved->second.prev_x;
    state_.y = state_.prev_y = saved->second.prev_y;
    gtk_window_move(window_, state_.x, state_.y);
  } else {
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  }
  if (!have_saved) return;
  // A window saved as hidden is still shown: it is the program's only window.
  if (!saved->second.decorated) gtk_window_set_decorated(window_, FALSE);
  if (saved->second.maximized) gtk_window_maximize(window_);
  if (saved->second.fullscreen) gtk_window_fullscreen(window_);
}

void WindowStateTracker::capture() {
  if (!gtk_widget_get_realized(GTK_WIDGET(window_))) return;
  state_.visible = gtk_widget_get_visible(GTK_WIDGET(window_));
  state_.decorated = gtk_window_get_decorated(window_);
  // A realized window has a place on the screen; it is written from now on.
  state_.has_position = true;
  if (state_.maximized || state_.fullscreen) {
    gtk_window_get_position(window_, &state_.x, &state_.y);
    return;
  }
  gtk_window_get_size(window_, &state_.width, &state_.height);
  state_.has_size = true;
  gtk_window_get_position(window_, &state_.x, &state_.y);
  state_.prev_x = state_.x;
  state_.prev_y = state_.y;
}

void WindowStateTracker::schedule_save() {
  save_timer_ = SourceId(g_timeout_add(save_delay_ms, on_save_timer, this));
}

void WindowStateTracker::save_now() {
  save_timer_.remove();
  capture();
  write();
}

void WindowStateTracker::write() {
  auto file = ws::load_state_file(file_);
  ws::StateFile states = file ? std::move(*file) : ws::StateFile{};
  states[label_] = state_;
  if (const auto saved = ws::save_state_file(file_, states); !saved) {
    std::fprintf(stderr, "[window-state] %s\n", saved.error().message.c_str());
  }
}

gboolean WindowStateTracker::on_configure(GtkWidget*, GdkEvent*, gpointer self) {
  auto* tracker = static_cast<WindowStateTracker*>(self);
  tracker->capture();
  tracker->schedule_save();
  return FALSE;
}

gboolean WindowStateTracker::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* tracker = static_cast<WindowStateTracker*>(self);
  tracker->state_.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  tracker->state_.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  tracker->schedule_save();
  return FALSE;
}

gboolean WindowStateTracker::on_save_timer(gpointer self) {
  auto* tracker = static_cast<WindowStateTracker*>(self);
  tracker->save_timer_.forget();
  tracker->write();
  return G_SOURCE_REMOVE;
}

}  // namespace quillet::gtk
