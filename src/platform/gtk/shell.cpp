#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/plugin_wiring.hpp"
#include "assets/asset_server.hpp"
#include "bridge/run_key.hpp"
#include "platform/gtk/bridge_host.hpp"
#include "platform/gtk/default_handler.hpp"
#include "platform/gtk/desktop_notifications.hpp"
#include "platform/gtk/display_window.hpp"
#include "platform/gtk/downloads.hpp"
#include "platform/gtk/floor_server.hpp"
#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/interface_addresses.hpp"
#include "platform/gtk/main_window.hpp"
#include "platform/gtk/page_requests.hpp"
#include "platform/gtk/scheme_handler.hpp"
#include "platform/gtk/single_instance.hpp"
#include "platform/gtk/soup_http.hpp"
#include "platform/gtk/time_sync.hpp"
#include "platform/shell.hpp"
#include "plugins/window_state/window_state.hpp"

namespace quillet::platform {
namespace {

using gtk::ObjectPtr;

// This platform's entry in the release manifest's "platforms".
constexpr const char* update_target = "linux-x86_64";

// Per-user data (web storage and the window-state file) under the GLib user
// data folder, so that tests isolate themselves with XDG_DATA_HOME.
std::filesystem::path data_folder(const app::AppContext& context) {
  return std::filesystem::path(g_get_user_data_dir()) / context.identity.identifier;
}

std::filesystem::path cache_folder(const app::AppContext& context) {
  return std::filesystem::path(g_get_user_cache_dir()) / context.identity.identifier;
}

WebKitWebView* on_create_automation_view(WebKitAutomationSession*, gpointer web_view) {
  return static_cast<WebKitWebView*>(web_view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer web_view) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Quillet");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The session belongs to the context, which outlives the web view's use here.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_automation_view), web_view);
}

gboolean on_terminate_signal(gpointer window) {
  static_cast<gtk::MainWindow*>(window)->close();
  return G_SOURCE_CONTINUE;
}

std::string shell_version() {
  return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

}  // namespace

Result<ShellExit> run_shell(const app::AppContext& context, const ShellOptions& options) {
  g_set_prgname("quillet");
  g_set_application_name(context.identity.product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open the display (is DISPLAY or WAYLAND_DISPLAY set?)"};

  const auto data_dir = data_folder(context);
  // Declared first, so that it is let go last: a restarted program finds the folder free.
  gtk::SingleInstance instance(context.identity.identifier, data_dir);
  if (!instance.primary()) {
    std::fprintf(stderr, instance.reached_other()
                             ? "[instance] Quillet already runs on %s: its window was brought to the front\n"
                             : "[instance] Quillet already runs on %s\n",
                 data_dir.c_str());
    return ShellExit{};
  }
  const auto data_dir_text = data_dir.string();
  const auto cache_dir_text = cache_folder(context).string();
  auto data_manager = ObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", data_dir_text.c_str(), "base-cache-directory", cache_dir_text.c_str(), nullptr));
  auto web_context =
      ObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  webkit_web_context_set_sandbox_enabled(web_context.get(), TRUE);
  webkit_web_context_set_cache_model(web_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  const assets::AssetServer server(context.bundle, context.policy, assets::random_nonce);
  const std::string scheme(app::app_scheme);
  gtk::register_app_scheme(web_context.get(), scheme.c_str(), server);

  gtk::MainWindow window(context, web_context.get(), options.automation,
                         data_dir / plugins::window_state::state_file_name);
  window.on_closed([&instance] { instance.quit(); });
  const auto activation = instance.on_activate([&window] { window.present(); });

  gtk::DesktopNotifications notifications(context.identity.product_name);
  gtk::DefaultHandler default_handler;
  gtk::SoupHttpClient http(options.updater_ca_file);
  // The venue check's reading of the system clock's synchronisation.
  gtk::SystemClockSync clock_sync;
  gtk::Delays delays;
  app::PluginWiring wiring(
      context, {.data_folder = data_dir,
                .shell_version = shell_version(),
                .delay = [&delays](unsigned ms, std::function<void()> run) { delays.after(ms, std::move(run)); },
                .updater = app::updater_config(context, options.self_update, options.program, update_target)});

  // Before the bridge: changes the store had not yet written when the program last ended go back into it first.
  gtk::add_page_script(window.content_manager(), wiring.journal_replay_script(), std::string(app::app_origin));
  const auto key = bridge::RunKey::generate();
  gtk::BridgeHost bridge_host(window.web_view(), window.content_manager(), wiring.router(), key, context.window.label,
                              std::string(app::app_origin));
  // Declared after the main window, so that it is torn down (saving its state) when the program ends.
  gtk::HallDisplay hall_display(
      {context, window, wiring.router(), key, data_dir / plugins::window_state::state_file_name});

  // Listens only while the floor is shared. Declared after the wiring, so that it goes first when the
  // program ends, ending every floor page's stream.
  gtk::SoupFloorServer floor_server(context.bundle);

  wiring.register_plugins({.main_window = window,
                           .notifications = notifications,
                           .url_launcher = default_handler,
                           .display = hall_display,
                           .http = http,
                           .clock_sync = clock_sync,
                           .send_channel_item = [&bridge_host](const nlohmann::json& item) {
                             bridge_host.send_channel_item(item);
                           },
                           .floor_server = floor_server,
                           .shareable_addresses = gtk::shareable_ipv4_addresses});

  const gtk::DownloadGuard download_guard(web_context.get(), window.web_view(), std::string(app::app_origin),
                                          wiring.downloads());
  const auto open_outside = [&wiring](const std::string& url) { wiring.open_outside(url); };
  window.on_leaving_app(open_outside);
  const gtk::PopupHandoff popups(window.web_view(), open_outside);

  gtk::SignalConnection automation_started;
  if (options.automation) {
    webkit_web_context_set_automation_allowed(web_context.get(), TRUE);
    automation_started = gtk::SignalConnection(web_context.get(), "automation-started",
                                               G_CALLBACK(on_automation_started), window.web_view());
  }

  // A termination request from the system is an orderly quit: the window state is saved.
  const gtk::SourceId on_term(g_unix_signal_add(SIGTERM, on_terminate_signal, &window));
  const gtk::SourceId on_int(g_unix_signal_add(SIGINT, on_terminate_signal, &window));
  const gtk::SourceId on_hup(g_unix_signal_add(SIGHUP, on_terminate_signal, &window));

  window.show_and_load();
  instance.run();

  return ShellExit{.status = wiring.exit_status(), .restart = wiring.restart_requested()};
}

}  // namespace quillet::platform
