#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/asset_server.hpp"
#include "bridge/capabilities.hpp"
#include "bridge/router.hpp"
#include "bridge/run_key.hpp"
#include "platform/gtk/bridge_host.hpp"
#include "platform/gtk/default_handler.hpp"
#include "platform/gtk/desktop_notifications.hpp"
#include "platform/gtk/display_window.hpp"
#include "platform/gtk/downloads.hpp"
#include "platform/gtk/glib_ptr.hpp"
#include "platform/gtk/main_window.hpp"
#include "platform/gtk/page_requests.hpp"
#include "platform/gtk/scheme_handler.hpp"
#include "platform/gtk/single_instance.hpp"
#include "platform/gtk/soup_http.hpp"
#include "platform/shell.hpp"
#include "plugins/core/app_plugin.hpp"
#include "plugins/core/resources.hpp"
#include "plugins/display/display_plugin.hpp"
#include "plugins/download/download_plugin.hpp"
#include "plugins/storage_journal/storage_journal.hpp"
#include "plugins/clock/clock_plugin.hpp"
#include "plugins/data_folder/data_folder_plugin.hpp"
#include "platform/gtk/time_sync.hpp"
#include "plugins/notification/notification_plugin.hpp"
#include "plugins/opener/opener_plugin.hpp"
#include "plugins/page_theme/page_theme.hpp"
#include "plugins/process/process_plugin.hpp"
#include "plugins/updater/updater_plugin.hpp"
#include "plugins/window_state/window_state.hpp"
#include "plugins/window_state/window_state_plugin.hpp"

namespace quillet::platform {
namespace {

using gtk::ObjectPtr;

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

// Ends the program the orderly way: the window closes (its state is saved)
// and the event loop returns with the requested status.
class ProcessControl final : public plugins::process::ProcessControl {
 public:
  explicit ProcessControl(gtk::MainWindow& window) : window_(window) {}

  void exit(int code) override {
    exit_.status = code;
    window_.close();
  }

  Status restart() override {
    exit_.restart = true;
    window_.close();
    return ok_status();
  }

  const ShellExit& requested() const noexcept { return exit_; }

 private:
  gtk::MainWindow& window_;
  ShellExit exit_;
};

class WindowStateControl final : public plugins::window_state::WindowStateControl {
 public:
  WindowStateControl(gtk::MainWindow& window, const app::WindowConfig& config) : window_(window), config_(config) {}
  Status save() override {
    window_.state().save_now();
    return ok_status();
  }
  Status restore() override {
    window_.state().restore(config_);
    return ok_status();
  }

 private:
  gtk::MainWindow& window_;
  const app::WindowConfig& config_;
};

// Remembers the page's theme beside the window state, so the next start paints its first frame
// in the page's colour.
class PageThemeSetting final : public plugins::page_theme::PageThemeControl {
 public:
  PageThemeSetting(gtk::MainWindow& window, std::filesystem::path file)
      : window_(window), file_(std::move(file)), current_(plugins::page_theme::load_theme(file_)) {
    window_.paint_background(plugins::page_theme::background_colour(current_));
  }
  Status apply(plugins::page_theme::PageTheme theme) override {
    window_.paint_background(plugins::page_theme::background_colour(theme));
    if (theme == current_) return ok_status();
    if (auto saved = plugins::page_theme::save_theme(file_, theme); !saved) return saved;
    current_ = theme;
    return ok_status();
  }

 private:
  gtk::MainWindow& window_;
  std::filesystem::path file_;
  plugins::page_theme::PageTheme current_;
};

gboolean on_terminate_signal(gpointer window) {
  static_cast<gtk::MainWindow*>(window)->close();
  return G_SOURCE_CONTINUE;
}

std::string shell_version() {
  return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

plugins::updater::UpdaterConfig updater_config(const app::AppContext& context, const ShellOptions& options) {
  const auto& settings = context.plugin_settings.at("updater");
  return {.self_update = options.self_update,
          .endpoint = settings.at("endpoints").at(0).get<std::string>(),
          .public_key = settings.at("pubkey").get<std::string>(),
          .current_version = context.identity.version,
          .program = options.program};
}

}  // namespace

Result<ShellExit> run_shell(const app::AppContext& context, const std::vector<app::PluginRegistration>& plugins,
                      const ShellOptions& options) {
  (void)plugins;  // registered before the context was built; their commands are wired below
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

  const auto& table = bridge::CapabilityTable::app();
  bridge::Router router(table);
  gtk::DesktopNotifications notifications(context.identity.product_name);
  gtk::DefaultHandler default_handler;
  ProcessControl process(window);
  WindowStateControl window_state(window, context.window);
  PageThemeSetting page_theme(window, data_dir / plugins::page_theme::theme_file_name);
  quillet::plugins::core::ResourceTable resources;
  quillet::plugins::notification::register_notification_plugin(router, notifications);
  quillet::plugins::opener::register_opener_plugin(router, table, default_handler);
  quillet::plugins::process::register_process_plugin(router, process);
  quillet::plugins::window_state::register_window_state_plugin(router, window_state);
  gtk::SoupHttpClient http(options.updater_ca_file);
  gtk::BridgeHost* channel_host = nullptr;  // set once the bridge exists, before the page can call anything
  quillet::plugins::updater::register_updater_plugin(
      router, resources, http, updater_config(context, options),
      [&channel_host](const nlohmann::json& item) {
        if (channel_host != nullptr) channel_host->send_channel_item(item);
      });
  quillet::plugins::core::register_resources_plugin(router, resources);
  quillet::plugins::core::register_core_plugins(router, table, context.identity, shell_version());
  // After the core plugins, whose placeholder for every window command it replaces.
  quillet::plugins::page_theme::register_page_theme_command(router, page_theme);
  gtk::Delays delays;
  quillet::plugins::download::DownloadLedger downloads(
      [&delays](unsigned ms, std::function<void()> run) { delays.after(ms, std::move(run)); });
  quillet::plugins::download::register_download_plugin(router, downloads);
  // The venue check's readings: the system clock's synchronisation and whether the data folder takes writes.
  gtk::SystemClockSync clock_sync;
  quillet::plugins::clock::register_clock_plugin(router, clock_sync);
  quillet::plugins::data_folder::register_data_folder_plugin(router, data_dir);
  const gtk::DownloadGuard download_guard(web_context.get(), window.web_view(), std::string(app::app_origin), downloads);

  const auto open_outside = [&table, &default_handler](const std::string& url) {
    if (!table.scope_allows("opener", url)) {
      std::fprintf(stderr, "[shell] refused to leave the app for %s\n", url.c_str());
      return;
    }
    default_handler.launch(url, [url](Status opened) {
      if (!opened) std::fprintf(stderr, "[external-link] %s: %s\n", url.c_str(), opened.error().message.c_str());
    });
  };
  window.on_leaving_app(open_outside);
  const gtk::PopupHandoff popups(window.web_view(), open_outside);

  // Changes the store had not yet written when the program last ended go back into it first.
  namespace journal = quillet::plugins::storage_journal;
  journal::Journal storage_journal(data_dir / journal::journal_file_name);
  journal::register_storage_journal_plugin(router, storage_journal);
  gtk::add_page_script(window.content_manager(),
                       journal::replay_script(storage_journal.load(), bridge::RunKey::generate().text()),
                       std::string(app::app_origin));

  const auto key = bridge::RunKey::generate();
  gtk::BridgeHost bridge_host(window.web_view(), window.content_manager(), router, key, context.window.label,
                              std::string(app::app_origin));
  channel_host = &bridge_host;

  // After the core plugins, whose placeholder for the window command it replaces. Declared after
  // the main window, so that it is torn down (saving its state) when the program ends.
  gtk::HallDisplay hall_display({context, window, router, key, data_dir / plugins::window_state::state_file_name});
  quillet::plugins::display::register_display_command(router, hall_display);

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

  return process.requested();
}

}  // namespace quillet::platform
