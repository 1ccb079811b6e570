#include "plugins/updater/updater_plugin.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "bridge/channel.hpp"
#include "plugins/updater/install.hpp"
#include "plugins/updater/manifest.hpp"
#include "plugins/updater/minisign.hpp"
#include "plugins/updater/version.hpp"

namespace quillet::plugins::updater {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A release found by a check, with its archive once downloaded and verified.
struct FoundUpdate {
  Release release;
  std::optional<fs::path> verified_archive;
  bool busy = false;

  ~FoundUpdate() {
    if (verified_archive) ::unlink(verified_archive->c_str());
  }
};

bool success_status(unsigned status) { return status >= 200 && status < 300; }

// Receives a download into its scratch file and holds it to the announced length.
class Receiver {
 public:
  explicit Receiver(fs::path file) : file_(std::move(file)), fd_(::open(file_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC)) {}
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() {
    if (fd_ >= 0) ::close(fd_);
  }

  Status response(unsigned status, std::optional<std::uint64_t> length) {
    if (!success_status(status)) return Error{"Download request failed with status: " + std::to_string(status)};
    if (fd_ < 0) return Error{"cannot write the download beside the program"};
    if (length && *length > max_download_bytes) return too_large();
    announced_ = length;
    return ok_status();
  }

  Status chunk(std::span<const std::uint8_t> bytes) {
    received_ += bytes.size();
    if (received_ > (announced_ ? *announced_ : max_download_bytes)) {
      return announced_ ? Error{"the download is larger than the announced " + std::to_string(*announced_) + " bytes"}
                        : too_large();
    }
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0) return Error{"cannot write the download beside the program"};
      bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return ok_status();
  }

  Status finish() {
    if (announced_ && received_ < *announced_) {
      return Error{"the download ended after " + std::to_string(received_) + " of " + std::to_string(*announced_) +
                   " bytes"};
    }
    if (received_ == 0) return Error{"the download is empty"};
    if (::close(std::exchange(fd_, -1)) != 0) return Error{"cannot write the download beside the program"};
    return ok_status();
  }

  const fs::path& file() const noexcept { return file_; }

 private:
  static Error too_large() { return Error{"the download is larger than any update"}; }

  fs::path file_;
  int fd_;
  std::optional<std::uint64_t> announced_;
  std::uint64_t received_ = 0;
};

class Updater : public std::enable_shared_from_this<Updater> {
 public:
  Updater(core::ResourceTable& resources, HttpClient& http, UpdaterConfig config, ChannelSend send)
      : resources_(resources), http_(http), config_(std::move(config)), send_(std::move(send)) {}

  void check(bridge::Reply reply) {
    if (auto usable = usable_here(); !usable) return reply(usable.error());
    if (!config_.endpoint.starts_with("https://")) return reply(Error{"the update address is not a secure web address"});
    auto body = std::make_shared<std::string>();
    auto too_large = std::make_shared<bool>(false);
    auto self = shared_from_this();
    http_.get(config_.endpoint,
              {.response =
                   [](unsigned status, std::optional<std::uint64_t> length) -> Status {
                     if (!success_status(status)) {
                       return Error{"the update check failed with status: " + std::to_string(status)};
                     }
                     if (length && *length > max_manifest_bytes) return manifest_too_large();
                     return ok_status();
                   },
               .chunk = [body](std::span<const std::uint8_t> chunk) -> Status {
                 if (body->size() + chunk.size() > max_manifest_bytes) return manifest_too_large();
                 body->append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
                 return ok_status();
               },
               .done = [self, body, reply](Status fetched) {
                 if (!fetched) return reply(fetched.error());
                 self->found_manifest(*body, reply);
               }});
  }

  // Downloads the archive beside the program and verifies it, then installs it when asked.
  void download(const json& args, bridge::Reply reply, bool install_after) {
    if (auto usable = usable_here(); !usable) return reply(usable.error());
    auto update = find(args);
    if (!update) return reply(update.error());
    auto found = *update;
    if (found->busy) return reply(Error{"this update is already being downloaded"});
    if (auto writable = check_writable_beside(config_.program); !writable) return reply(writable.error());
    remove_stale_scratch(config_.program);
    auto scratch = create_scratch_beside(config_.program);
    if (!scratch) return reply(scratch.error());

    auto channel = std::make_shared<std::optional<bridge::ChannelWriter>>(
        args.contains("onEvent") ? bridge::ChannelWriter::from_argument(args.at("onEvent")) : std::nullopt);
    auto receiver = std::make_shared<Receiver>(*scratch);
    auto self = shared_from_this();
    found->busy = true;
    http_.get(found->release.url,
              {.response =
                   [self, channel, receiver](unsigned status, std::optional<std::uint64_t> length) -> Status {
                     if (auto accepted = receiver->response(status, length); !accepted) return accepted;
                     self->event(*channel, {{"event", "Started"},
                                            {"data", {{"contentLength", length ? json(*length) : json(nullptr)}}}});
                     return ok_status();
                   },
               .chunk = [self, channel, receiver](std::span<const std::uint8_t> chunk) -> Status {
                 if (auto kept = receiver->chunk(chunk); !kept) return kept;
                 self->event(*channel, {{"event", "Progress"}, {"data", {{"chunkLength", chunk.size()}}}});
                 return ok_status();
               },
               .done = [self, channel, receiver, found, reply, install_after](Status fetched) {
                 found->busy = false;
                 auto verified = fetched ? receiver->finish() : fetched;
                 if (verified) verified = self->verify_archive(receiver->file(), found->release);
                 if (!verified) {
                   ::unlink(receiver->file().c_str());
                   self->end(*channel);
                   return reply(verified.error());
                 }
                 if (found->verified_archive) ::unlink(found->verified_archive->c_str());
                 found->verified_archive = receiver->file();
                 self->event(*channel, {{"event", "Finished"}});
                 self->end(*channel);
                 if (!install_after) return reply(json(nullptr));
                 self->install_found(*found, reply);
               }});
  }

  void install(const json& args, bridge::Reply reply) {
    if (auto usable = usable_here(); !usable) return reply(usable.error());
    auto update = find(args);
    if (!update) return reply(update.error());
    if (!(*update)->verified_archive) return reply(Error{"this update has not been downloaded"});
    install_found(**update, reply);
  }

 private:
  Status usable_here() const {
    if (!config_.self_update) return Error{"self-update is not available in this build"};
    return ok_status();
  }

  void found_manifest(const std::string& body, const bridge::Reply& reply) {
    auto release = parse_manifest(body, config_.target);
    if (!release) return reply(release.error());
    if (!is_newer(release->version, config_.current_version)) return reply(json(nullptr));
    json answer = {{"currentVersion", config_.current_version},
                   {"version", release->version},
                   {"date", release->date.empty() ? json(nullptr) : json(release->date)},
                   {"body", release->notes},
                   {"rawJson", release->raw}};
    auto found = std::make_shared<FoundUpdate>();
    found->release = std::move(*release);
    const auto rid = resources_.add(found);
    found_[rid] = found;
    answer["rid"] = rid;
    reply(std::move(answer));
  }

  Result<std::shared_ptr<FoundUpdate>> find(const json& args) {
    const auto rid = args.find("rid");
    if (rid == args.end() || !rid->is_number_integer() || rid->get<std::int64_t>() < 0 ||
        rid->get<std::int64_t>() > UINT32_MAX) {
      return Error{"the update command needs the update's resource id"};
    }
    const auto id = rid->get<std::uint32_t>();
    const auto known = found_.find(id);
    auto held = resources_.get(id);
    auto found = known == found_.end() ? nullptr : known->second.lock();
    if (!found || held != found) return Error{"no update with resource id " + std::to_string(id)};
    return found;
  }

  Status verify_archive(const fs::path& archive, const Release& release) const {
    const auto key = parse_public_key_setting(config_.public_key);
    if (!key) return key.error();
    const auto signature = parse_signature_setting(release.signature);
    if (!signature) return signature.error();
    return verify_file(*key, *signature, archive);
  }

  void install_found(FoundUpdate& found, const bridge::Reply& reply) {
    // Checked again right before it is put in place: nothing unverified is ever installed.
    if (auto verified = verify_archive(*found.verified_archive, found.release); !verified) {
      return reply(verified.error());
    }
    auto installed = install_from_archive(*found.verified_archive, config_.program);
    ::unlink(found.verified_archive->c_str());
    found.verified_archive.reset();
    if (!installed) return reply(installed.error());
    reply(json(nullptr));
  }

  void event(std::optional<bridge::ChannelWriter>& channel, json payload) const {
    if (channel) send_(channel->message(std::move(payload)));
  }
  void end(std::optional<bridge::ChannelWriter>& channel) const {
    if (channel) send_(channel->end());
  }

  core::ResourceTable& resources_;
  HttpClient& http_;
  UpdaterConfig config_;
  ChannelSend send_;
  std::map<std::uint32_t, std::weak_ptr<FoundUpdate>> found_;
};

}  // namespace

void register_updater_plugin(bridge::Router& router, core::ResourceTable& resources, HttpClient& http,
                             UpdaterConfig config, ChannelSend send) {
  auto updater = std::make_shared<Updater>(resources, http, std::move(config), std::move(send));
  router.add("updater", "check", [updater](const json&, bridge::Reply reply) { updater->check(std::move(reply)); });
  router.add("updater", "download", [updater](const json& args, bridge::Reply reply) {
    updater->download(args, std::move(reply), false);
  });
  router.add("updater", "install", [updater](const json& args, bridge::Reply reply) {
    updater->install(args, std::move(reply));
  });
  router.add("updater", "download_and_install", [updater](const json& args, bridge::Reply reply) {
    updater->download(args, std::move(reply), true);
  });
}

}  // namespace quillet::plugins::updater
