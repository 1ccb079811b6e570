#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <memory>
#include <vector>

#include "app/context.hpp"
#include "app/main_window_control.hpp"
#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/window_state_tracker.hpp"

namespace quillet::gtk {

// The program's one window: a GtkWindow holding the web view of the app.
class MainWindow final : public app::MainWindowControl {
 public:
  MainWindow(const app::AppContext& context, WebKitWebContext* web_context, bool automation,
             const std::filesystem::path& state_file);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  void show_and_load();
  // Paints the window and the web view's background in `colour` ("#rrggbb"): what shows before
  // the page draws, and wherever a resize uncovers the view before the page catches up.
  void paint_background(std::string_view colour) override;
  // Brings the window to the front (out of the minimized state too), as asked by a later start.
  void present();
  // Closes the window as the user would: the state is saved and the handler given to on_closed runs.
  void close() override;
  void save_state() override { state_->save_now(); }
  void restore_state() override { state_->restore(context_.window); }
  // What ends the program once the window is gone (it is the program's last window).
  void on_closed(std::function<void()> handler) { closed_ = std::move(handler); }
  // Where a main-frame navigation away from the app origin goes instead (the default browser).
  void on_leaving_app(std::function<void(const std::string&)> handler) { leaving_app_ = std::move(handler); }
  WebKitWebView* web_view() const noexcept { return web_view_; }
  WebKitUserContentManager* content_manager() const noexcept { return content_manager_.get(); }
  WindowStateTracker& state() noexcept { return *state_; }
  // Puts another of the program's web views under this window's rules: it stays on the app,
  // opens no windows, is granted no page permission and keeps only the safe context-menu items.
  std::vector<SignalConnection> keep_on_app(WebKitWebView* view);

 private:
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, char* uri, GError* error, gpointer self);
  static gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                  WebKitHitTestResult* hit, gpointer self);

  const app::AppContext& context_;
  ObjectPtr<GtkWindow> window_;         // our reference keeps the toplevel alive until we drop it
  ObjectPtr<WebKitUserContentManager> content_manager_;
  WebKitWebView* web_view_ = nullptr;   // owned by the window
  std::unique_ptr<WindowStateTracker> state_;
  ObjectPtr<GtkCssProvider> background_;
  SignalConnection delete_;
  SignalConnection destroy_;
  SignalConnection decide_policy_;
  SignalConnection permission_;
  SignalConnection terminated_;
  SignalConnection context_menu_;
  SignalConnection load_changed_;
  SignalConnection load_failed_;
  std::function<void(const std::string&)> leaving_app_;
  std::function<void()> closed_;
};

}  // namespace quillet::gtk
