#include "app/plugin_wiring.hpp"

#include <cstdio>

#include "bridge/run_key.hpp"
#include "plugins/core/app_plugin.hpp"
#include "plugins/data_folder/data_folder_plugin.hpp"
#include "plugins/page_theme/page_theme.hpp"
#include "plugins/process/process_plugin.hpp"
#include "plugins/window_state/window_state_plugin.hpp"

namespace quillet::app {

namespace journal = plugins::storage_journal;

plugins::updater::UpdaterConfig updater_config(const AppContext& context, bool self_update,
                                               std::filesystem::path program, std::string update_target) {
  const auto& settings = context.plugin_settings.at("updater");
  return {.self_update = self_update,
          .endpoint = settings.at("endpoints").at(0).get<std::string>(),
          .public_key = settings.at("pubkey").get<std::string>(),
          .current_version = context.identity.version,
          .program = std::move(program),
          .target = std::move(update_target)};
}

PluginWiring::PluginWiring(const AppContext& context, WiringSetup setup)
    : context_(context),
      table_(bridge::CapabilityTable::app()),
      router_(table_),
      data_folder_(std::move(setup.data_folder)),
      shell_version_(std::move(setup.shell_version)),
      updater_(std::move(setup.updater)),
      downloads_(std::move(setup.delay)),
      journal_(data_folder_ / journal::journal_file_name) {}

std::string PluginWiring::journal_replay_script() const {
  return journal::replay_script(journal_.load(), bridge::RunKey::generate().text());
}

void PluginWiring::register_plugins(PlatformServices services) {
  url_launcher_ = &services.url_launcher;
  exit_.emplace(services.main_window);
  window_state_.emplace(services.main_window);
  page_theme_.emplace(services.main_window, data_folder_ / plugins::page_theme::theme_file_name);

  plugins::notification::register_notification_plugin(router_, services.notifications);
  plugins::opener::register_opener_plugin(router_, table_, services.url_launcher);
  plugins::process::register_process_plugin(router_, *exit_);
  plugins::window_state::register_window_state_plugin(router_, *window_state_);
  plugins::updater::register_updater_plugin(router_, resources_, services.http, updater_,
                                            std::move(services.send_channel_item));
  plugins::core::register_resources_plugin(router_, resources_);
  plugins::core::register_core_plugins(router_, table_, context_.identity, shell_version_);
  // The window commands below replace the core's placeholders, so they come after them.
  plugins::page_theme::register_page_theme_command(router_, *page_theme_);
  plugins::display::register_display_command(router_, services.display);
  plugins::download::register_download_plugin(router_, downloads_);
  // The venue check's readings: the system clock's synchronisation and whether the data folder takes writes.
  plugins::clock::register_clock_plugin(router_, services.clock_sync);
  plugins::data_folder::register_data_folder_plugin(router_, data_folder_);
  journal::register_storage_journal_plugin(router_, journal_);
  floor_share_.emplace(services.floor_server, std::move(services.shareable_addresses));
  plugins::floor_share::register_floor_share_plugin(router_, *floor_share_);
}

void PluginWiring::open_outside(const std::string& url) {
  if (url_launcher_ == nullptr || !table_.scope_allows("opener", url)) {
    std::fprintf(stderr, "[shell] refused to leave the app for %s\n", url.c_str());
    return;
  }
  url_launcher_->launch(url, [url](Status opened) {
    if (!opened) std::fprintf(stderr, "[external-link] %s: %s\n", url.c_str(), opened.error().message.c_str());
  });
}

}  // namespace quillet::app
