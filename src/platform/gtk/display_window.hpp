#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "app/context.hpp"
#include "bridge/router.hpp"
#include "bridge/run_key.hpp"
#include "platform/gtk/bridge_host.hpp"
#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/main_window.hpp"
#include "platform/gtk/window_state_tracker.hpp"
#include "plugins/display/display_plugin.hpp"

namespace quillet::gtk {

// The label the capability table sees for calls from the display, and its window-state entry.
inline constexpr const char* display_label = "display";
inline constexpr const char* display_title = "クイレット 会場表示";
inline constexpr const char* display_path = "/display";

struct DisplaySetup {
  const app::AppContext& context;
  MainWindow& main;
  const bridge::Router& router;
  const bridge::RunKey& key;
  std::filesystem::path state_file;
};

// One open display window: a web view sharing the main view's web process and storage, showing
// the display route. F11 or a double click toggles full screen; Escape leaves it.
class DisplayWindow {
 public:
  explicit DisplayWindow(const DisplaySetup& setup);
  ~DisplayWindow();
  DisplayWindow(const DisplayWindow&) = delete;
  DisplayWindow& operator=(const DisplayWindow&) = delete;

  bool closed() const noexcept { return closed_; }
  void present();

 private:
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer self);
  bool fullscreen() const;
  void toggle_fullscreen();

  ObjectPtr<GtkWindow> window_;
  ObjectPtr<WebKitUserContentManager> content_manager_;
  WebKitWebView* web_view_ = nullptr;  // owned by the window
  std::unique_ptr<WindowStateTracker> state_;
  std::unique_ptr<BridgeHost> bridge_;
  std::vector<SignalConnection> guards_;
  SignalConnection delete_;
  SignalConnection destroy_;
  SignalConnection key_press_;
  SignalConnection button_press_;
  bool closed_ = false;
};

// Opens the display when the main window's page asks, at most one at a time.
class HallDisplay final : public plugins::display::DisplayControl {
 public:
  explicit HallDisplay(DisplaySetup setup) : setup_(std::move(setup)) {}
  Status open() override;

 private:
  DisplaySetup setup_;
  std::unique_ptr<DisplayWindow> window_;
};

}  // namespace quillet::gtk
