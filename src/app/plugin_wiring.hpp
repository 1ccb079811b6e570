#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/context.hpp"
#include "app/main_window_control.hpp"
#include "app/window_commands.hpp"
#include "bridge/router.hpp"
#include "plugins/clock/clock_plugin.hpp"
#include "plugins/core/resources.hpp"
#include "plugins/display/display_plugin.hpp"
#include "plugins/download/download_plugin.hpp"
#include "plugins/floor_share/floor_share_plugin.hpp"
#include "plugins/notification/notification_plugin.hpp"
#include "plugins/opener/opener_plugin.hpp"
#include "plugins/storage_journal/storage_journal.hpp"
#include "plugins/updater/http_client.hpp"
#include "plugins/updater/updater_plugin.hpp"

namespace quillet::app {

// What the wiring is made from, before any of the platform's windows routes a call through it.
struct WiringSetup {
  std::filesystem::path data_folder;  // per-user data: the storage journal and the page theme live here
  std::string shell_version;          // the web engine's version, which the page can ask for
  plugins::download::Delay delay;     // one-shot timers on the UI thread
  plugins::updater::UpdaterConfig updater;
};

// The system facilities behind the plugins' commands, one per interface a platform implements.
struct PlatformServices {
  MainWindowControl& main_window;
  plugins::notification::NotificationSink& notifications;
  plugins::opener::UrlLauncher& url_launcher;
  plugins::display::DisplayControl& display;
  plugins::updater::HttpClient& http;
  plugins::clock::ClockSyncSource& clock_sync;
  // Sends one numbered item on a progress channel to the main window's page.
  plugins::updater::ChannelSend send_channel_item;
  // The floor view's server, and the machine's addresses a phone in the hall can reach it on.
  plugins::floor_share::FloorServer& floor_server;
  plugins::floor_share::AddressSource shareable_addresses;
};

// The updater's settings for this build: the release manifest and key from the context, the
// manifest entry named by the platform's target word.
plugins::updater::UpdaterConfig updater_config(const AppContext& context, bool self_update,
                                               std::filesystem::path program, std::string update_target);

// The platform-neutral part of the shell: the router every page call goes through, every plugin
// registered on it, and what the platform asks of them. Made first, so the platform can attach its
// web views to the router; the plugins are registered once the platform's services exist, before
// the first page loads.
class PluginWiring {
 public:
  PluginWiring(const AppContext& context, WiringSetup setup);
  PluginWiring(const PluginWiring&) = delete;
  PluginWiring& operator=(const PluginWiring&) = delete;

  const bridge::Router& router() const noexcept { return router_; }
  // The downloads the app's page announced; the platform's download handling consults it.
  plugins::download::DownloadLedger& downloads() noexcept { return downloads_; }

  // A script for the main page's own world that plays the changes the store had not yet written
  // when the program last ended back into it; add it before the bridge's scripts.
  std::string journal_replay_script() const;

  // Registers every plugin's commands with the platform's services behind them. Once only.
  void register_plugins(PlatformServices services);

  // Hands an address the main window may not show (a navigation away from the app, a new window)
  // to the default handler, if the opener's scope allows it; anything else is refused and logged.
  void open_outside(const std::string& url);

  // How the page asked the program to end: its exit status, and whether a fresh instance starts.
  int exit_status() const noexcept { return exit_ ? exit_->status() : 0; }
  bool restart_requested() const noexcept { return exit_ && exit_->restart_requested(); }

 private:
  const AppContext& context_;
  const bridge::CapabilityTable& table_;
  bridge::Router router_;
  std::filesystem::path data_folder_;
  std::string shell_version_;
  plugins::updater::UpdaterConfig updater_;
  plugins::core::ResourceTable resources_;
  plugins::download::DownloadLedger downloads_;
  plugins::storage_journal::Journal journal_;
  plugins::opener::UrlLauncher* url_launcher_ = nullptr;  // set by register_plugins
  std::optional<ExitRequest> exit_;
  std::optional<WindowStateCommands> window_state_;
  std::optional<RememberedPageTheme> page_theme_;
  std::optional<plugins::floor_share::FloorShare> floor_share_;
};

}  // namespace quillet::app
