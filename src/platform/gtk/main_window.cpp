#include "platform/gtk/main_window.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>
#include <string_view>

#include "platform/gtk/page_requests.hpp"
#include "platform/gtk/window_icon.hpp"

namespace quillet::gtk {
namespace {

struct FeatureListUnref {
  void operator()(WebKitFeatureList* list) const noexcept { webkit_feature_list_unref(list); }
};

// WebKit puts timers armed inside other timers on a one-second grid while the
// window is hidden or minimised; round alerts must not arrive that late.
void keep_timers_exact_when_hidden(WebKitSettings* settings) {
  const std::unique_ptr<WebKitFeatureList, FeatureListUnref> features(webkit_settings_get_all_features());
  for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
    if (std::strcmp(webkit_feature_get_identifier(feature), "HiddenPageDOMTimerThrottling") == 0) {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
      return;
    }
  }
  std::fprintf(stderr, "[shell] HiddenPageDOMTimerThrottling is not a feature of this WebKit\n");
}

// The main frame shows the app and nothing else (about:blank is where a fresh view starts).
bool stays_in_app(const char* uri) {
  const std::string_view target = uri != nullptr ? uri : "";
  const std::string_view origin = app::app_origin;
  if (target.empty() || target == "about:blank") return true;
  return target.starts_with(origin) && (target.size() == origin.size() || target[origin.size()] == '/');
}

// Context-menu items that would navigate the window or open another one.
constexpr WebKitContextMenuAction leaving_actions[] = {
    WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
    WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
    WEBKIT_CONTEXT_MENU_ACTION_STOP,
    WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW,
};

}  // namespace

MainWindow::MainWindow(const app::AppContext& context, WebKitWebContext* web_context, bool automation,
                       const std::filesystem::path& state_file)
    : context_(context) {
  const app::WindowConfig& config = context.window;
  window_ = ObjectPtr<GtkWindow>::take_floating(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  GtkWindow* window = window_.get();
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_role(window, config.label.c_str());
  if (auto icon = window_icon(context.window_icon_rgba, app::window_icon_side)) gtk_window_set_icon(window, icon.get());

  auto settings = ObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_enable_javascript(settings.get(), TRUE);
  webkit_settings_set_enable_developer_extras(settings.get(), config.devtools);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
  keep_timers_exact_when_hidden(settings.get());
  enable_media_capture(settings.get());

  content_manager_ = ObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  // The web view is a floating widget: the window's container takes it.
  web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "settings",
                                           settings.get(), "user-content-manager", content_manager_.get(),
                                           "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  // The minimum inner size: the window cannot be made smaller than its content asks.
  gtk_widget_set_size_request(GTK_WIDGET(web_view_), static_cast<int>(config.min_width),
                              static_cast<int>(config.min_height));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web_view_));

  state_ = std::make_unique<WindowStateTracker>(window, state_file, config.label);
  state_->restore(config);

  delete_ = SignalConnection(window, "delete-event", G_CALLBACK(on_delete), this);
  destroy_ = SignalConnection(window, "destroy", G_CALLBACK(on_destroy), this);
  decide_policy_ = SignalConnection(web_view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  permission_ = SignalConnection(web_view_, "permission-request", G_CALLBACK(on_permission_request), this);
  terminated_ = SignalConnection(web_view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  context_menu_ = SignalConnection(web_view_, "context-menu", G_CALLBACK(on_context_menu), this);
  load_changed_ = SignalConnection(web_view_, "load-changed", G_CALLBACK(on_load_changed), this);
  load_failed_ = SignalConnection(web_view_, "load-failed", G_CALLBACK(on_load_failed), this);
}

MainWindow::~MainWindow() {
  if (window_ && gtk_widget_get_realized(GTK_WIDGET(window_.get()))) gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

void MainWindow::show_and_load() {
  // The load starts the web process before the window is first drawn. A web view drawn while its
  // process is still starting can hold the main loop for half a second in WebKit's wait for that
  // process's first frame, and the whole start waits with it.
  webkit_web_view_load_uri(web_view_, context_.window.url.c_str());
  gtk_widget_show_all(GTK_WIDGET(window_.get()));
  gtk_window_present(window_.get());
  gtk_widget_grab_focus(GTK_WIDGET(web_view_));
}

void MainWindow::paint_background(std::string_view colour) {
  GdkRGBA rgba{};
  const std::string text(colour);
  if (!gdk_rgba_parse(&rgba, text.c_str())) return;
  webkit_web_view_set_background_color(web_view_, &rgba);
  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(window_.get()));
  if (background_) gtk_style_context_remove_provider(style, GTK_STYLE_PROVIDER(background_.get()));
  background_ = ObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
  const std::string css = "window { background-color: " + text + "; }";
  gtk_css_provider_load_from_data(background_.get(), css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(background_.get()), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void MainWindow::present() {
  GtkWindow* window = window_.get();
  guint32 time = GDK_CURRENT_TIME;
#ifdef GDK_WINDOWING_X11
  // The request comes from a start of the program, which is the user's own doing: stamped with
  // the server's time now, the window manager lets it take the focus rather than only flagging it.
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  if (surface != nullptr && GDK_IS_X11_WINDOW(surface)) time = gdk_x11_get_server_time(surface);
#endif
  gtk_window_present_with_time(window, time);
}

void MainWindow::close() { gtk_window_close(window_.get()); }

std::vector<SignalConnection> MainWindow::keep_on_app(WebKitWebView* view) {
  std::vector<SignalConnection> connections;
  connections.emplace_back(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  connections.emplace_back(view, "permission-request", G_CALLBACK(on_permission_request), this);
  connections.emplace_back(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  connections.emplace_back(view, "context-menu", G_CALLBACK(on_context_menu), this);
  connections.emplace_back(view, "load-changed", G_CALLBACK(on_load_changed), this);
  connections.emplace_back(view, "load-failed", G_CALLBACK(on_load_failed), this);
  return connections;
}

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<MainWindow*>(self)->state_->save_now();
  return FALSE;  // let the window be destroyed
}

void MainWindow::on_destroy(GtkWidget*, gpointer self) {
  auto& window = *static_cast<MainWindow*>(self);
  if (window.closed_) window.closed_();
}

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // Allowed through to "create", where PopupHandoff sends the address out and opens no window.
      return FALSE;
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      return FALSE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      if (webkit_response_policy_decision_is_main_frame_main_resource(response) && !stays_in_app(uri)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// Load events come for the main frame only, so this is where the window is kept on
// the app. A page load elsewhere is stopped (or its response refused) before it
// commits; every such load then ends in exactly one failure, which is where it is
// handed out to the default browser, with no error page over the app.
void MainWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_REDIRECTED) return;
  if (!stays_in_app(webkit_web_view_get_uri(view))) webkit_web_view_stop_loading(view);
}

gboolean MainWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError*, gpointer self) {
  if (stays_in_app(uri)) return FALSE;
  auto* window = static_cast<MainWindow*>(self);
  if (window->leaving_app_) window->leaving_app_(uri);
  return TRUE;
}

gboolean MainWindow::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  if (answer_user_media(view, request)) return TRUE;
  // Nothing else is granted to page code by default; the shell answers for notifications itself.
  webkit_permission_request_deny(request);
  return TRUE;
}

void MainWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  // The page's data lives in storage, so a reload brings the user back where they were.
  std::fprintf(stderr, "[shell] web process ended (%d); reloading\n", static_cast<int>(reason));
  webkit_web_view_reload(view);
}

gboolean MainWindow::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                     gpointer) {
  // Keep editing and link items; page navigation items would leave the app's own flow.
  GList* items = webkit_context_menu_get_items(menu);
  std::vector<WebKitContextMenuItem*> remove;
  for (GList* item = items; item != nullptr; item = item->next) {
    auto* menu_item = static_cast<WebKitContextMenuItem*>(item->data);
    const auto action = webkit_context_menu_item_get_stock_action(menu_item);
    if (std::find(std::begin(leaving_actions), std::end(leaving_actions), action) != std::end(leaving_actions)) {
      remove.push_back(menu_item);
    }
  }
  for (auto* item : remove) webkit_context_menu_remove(menu, item);
  return FALSE;
}

}  // namespace quillet::gtk
