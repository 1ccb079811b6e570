#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge/router.hpp"
#include "plugins/core/resources.hpp"
#include "plugins/updater/http_client.hpp"

namespace quillet::plugins::updater {

struct UpdaterConfig {
  // Off in builds that a package manager updates: every command then fails with a message.
  bool self_update = false;
  std::string endpoint;    // the desktop release manifest
  std::string public_key;  // base64 of the minisign public-key file
  std::string current_version;
  std::filesystem::path program;  // the running executable, which an update replaces
  std::string target;             // the key of this platform's entry in the manifest's "platforms"
};

// Sends one numbered item on a progress channel to the page.
using ChannelSend = std::function<void(const nlohmann::json& item)>;

// The four updater commands: check keeps a newer release behind a resource
// handle; download fetches its archive beside the program and verifies it;
// install puts a verified archive's program in place; download_and_install does both.
void register_updater_plugin(bridge::Router& router, core::ResourceTable& resources, HttpClient& http,
                             UpdaterConfig config, ChannelSend send);

// Downloads are archives of one program; nothing larger is accepted.
inline constexpr std::uint64_t max_download_bytes = std::uint64_t{1} << 30;

}  // namespace quillet::plugins::updater
