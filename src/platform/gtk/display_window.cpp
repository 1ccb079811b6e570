#include "platform/gtk/display_window.hpp"

#include <string>

#include "platform/gtk/window_icon.hpp"

namespace quillet::gtk {
namespace {

// Landscape, as projectors are; the saved state replaces it after the first opening.
app::WindowConfig display_config(const app::WindowConfig& main) {
  app::WindowConfig config = main;
  config.label = display_label;
  config.title = display_title;
  config.url = std::string(app::app_origin) + display_path;
  config.width = 1280;
  config.height = 720;
  config.min_width = 320;
  config.min_height = 180;
  return config;
}

}  // namespace

DisplayWindow::DisplayWindow(const DisplaySetup& setup) {
  const app::WindowConfig config = display_config(setup.context.window);
  window_ = ObjectPtr<GtkWindow>::take_floating(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  GtkWindow* window = window_.get();
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_role(window, config.label.c_str());
  if (auto icon = window_icon(setup.context.window_icon_rgba, app::window_icon_side)) {
    gtk_window_set_icon(window, icon.get());
  }

  auto settings = ObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_enable_javascript(settings.get(), TRUE);
  webkit_settings_set_enable_developer_extras(settings.get(), config.devtools);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
  // The page changes once a second: drawing it without the GL compositor costs less CPU where
  // the GL is software (as on most machines driving a projector from a laptop's spare core).
  webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  // Related to the main view: one web process serves both pages, so the display costs little
  // memory and shares the main page's storage (and, under automation, its session). Its own
  // content manager keeps its bridge messages apart from the main window's, under its own label.
  content_manager_ = ObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", setup.main.web_view(), "settings",
                                           settings.get(), "user-content-manager", content_manager_.get(), nullptr));
  gtk_widget_set_size_request(GTK_WIDGET(web_view_), static_cast<int>(config.min_width),
                              static_cast<int>(config.min_height));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web_view_));

  state_ = std::make_unique<WindowStateTracker>(window, setup.state_file, config.label);
  state_->restore(config);
  bridge_ = std::make_unique<BridgeHost>(web_view_, content_manager_.get(), setup.router, setup.key, config.label,
                                         std::string(app::app_origin));
  guards_ = setup.main.keep_on_app(web_view_);

  delete_ = SignalConnection(window, "delete-event", G_CALLBACK(on_delete), this);
  destroy_ = SignalConnection(window, "destroy", G_CALLBACK(on_destroy), this);
  key_press_ = SignalConnection(window, "key-press-event", G_CALLBACK(on_key_press), this);
  button_press_ = SignalConnection(web_view_, "button-press-event", G_CALLBACK(on_button_press), this);

  gtk_widget_show_all(GTK_WIDGET(window));
  present();
  webkit_web_view_load_uri(web_view_, config.url.c_str());
}

DisplayWindow::~DisplayWindow() {
  if (closed_) return;
  // The program is ending with the display open: it reopens like this next time.
  state_->save_now();
  gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

void DisplayWindow::present() {
  gtk_window_present(window_.get());
  gtk_widget_grab_focus(GTK_WIDGET(web_view_));
}

bool DisplayWindow::fullscreen() const {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_.get()));
  return surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

void DisplayWindow::toggle_fullscreen() {
  if (fullscreen()) {
    gtk_window_unfullscreen(window_.get());
  } else {
    gtk_window_fullscreen(window_.get());
  }
}

gboolean DisplayWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<DisplayWindow*>(self)->state_->save_now();
  return FALSE;
}

void DisplayWindow::on_destroy(GtkWidget*, gpointer self) {
  // The window and its web view are gone; the main window and the program carry on.
  static_cast<DisplayWindow*>(self)->closed_ = true;
}

gboolean DisplayWindow::on_key_press(GtkWidget*, GdkEventKey* event, gpointer self) {
  auto* display = static_cast<DisplayWindow*>(self);
  if (event->keyval == GDK_KEY_F11) {
    display->toggle_fullscreen();
    return TRUE;
  }
  if (event->keyval == GDK_KEY_Escape && display->fullscreen()) {
    gtk_window_unfullscreen(display->window_.get());
    return TRUE;
  }
  return FALSE;
}

gboolean DisplayWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  if (event->type != GDK_2BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  static_cast<DisplayWindow*>(self)->toggle_fullscreen();
  return TRUE;
}

Status HallDisplay::open() {
  if (window_ && !window_->closed()) {
    window_->present();
    return ok_status();
  }
  window_.reset();
  window_ = std::make_unique<DisplayWindow>(setup_);
  return ok_status();
}

}  // namespace quillet::gtk
