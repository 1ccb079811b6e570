#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge/capabilities.hpp"
#include "bridge/router.hpp"
#include "minisign_tool.hpp"
#include "plugins/core/resources.hpp"
#include "plugins/updater/install.hpp"
#include "plugins/updater/updater_plugin.hpp"
#include "temp_folder.hpp"

namespace quillet::plugins::updater {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::read_file;
using testing_support::write_file;

// A server that answers each URL with a status, an announced length (or none) and a body.
struct Answer {
  std::string body;
  unsigned status = 200;
  std::optional<std::uint64_t> announced;  // defaults to the body's length
  bool no_length = false;
};

Answer sent(std::string body) { return {std::move(body), 200, std::nullopt, false}; }
Answer with_status(unsigned status, std::string body) { return {std::move(body), status, std::nullopt, false}; }
Answer announcing(std::uint64_t length, std::string body) { return {std::move(body), 200, length, false}; }
Answer without_length(std::string body) { return {std::move(body), 200, std::nullopt, true}; }

struct FakeHttp final : HttpClient {
  std::map<std::string, Answer> answers;
  std::vector<std::string> asked;

  void get(const std::string& url, StreamHandlers handlers) override {
    asked.push_back(url);
    const auto it = answers.find(url);
    if (it == answers.end()) return handlers.done(Error{"Could not connect"});
    const Answer& answer = it->second;
    const auto length = answer.no_length ? std::nullopt : std::optional(answer.announced.value_or(answer.body.size()));
    if (auto accepted = handlers.response(answer.status, length); !accepted) return handlers.done(accepted);
    for (std::size_t at = 0; at < answer.body.size(); at += 1000) {
      const auto piece = answer.body.substr(at, 1000);
      auto kept = handlers.chunk(std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
      if (!kept) return handlers.done(kept);
    }
    handlers.done(ok_status());
  }
};

constexpr const char* endpoint = "https://site.test/downloads/desktop-latest.json";
constexpr const char* archive_url = "https://site.test/downloads/quillet_2026.10.0_linux-x86_64.tar.gz";

class UpdaterPlugin : public testing::Test {
 protected:
  void SetUp() override {
    testing_support::make_key_pair(folder_.path(), "good");
    testing_support::make_key_pair(folder_.path(), "other");
    fs::create_directories(folder_ / "bin");
    write_file(program_, "#!/bin/sh\necho old\n");
    fs::create_directories(folder_ / "staging");
    write_file(folder_ / "staging" / "quillet", "#!/bin/sh\necho new\n" + std::string(5000, '#') + "\n");
    testing_support::run_quietly("tar --format=ustar -czf " + (folder_ / "update.tar.gz").string() + " -C " +
                                 (folder_ / "staging").string() + " quillet");
    archive_ = read_file(folder_ / "update.tar.gz");
    http_.answers[endpoint] = sent(manifest("2026.10.0", signature_by("good")));
    http_.answers[archive_url] = sent(archive_);
    register_with(true);
  }

  void register_with(bool self_update) {
    const std::string pub = read_file(folder_ / "good.pub");
    register_updater_plugin(router_, resources_, http_,
                            {.self_update = self_update,
                             .endpoint = endpoint,
                             .public_key = testing_support::base64(pub),
                             .current_version = "2026.9.6",
                             .program = program_,
                             .target = "linux-x86_64"},
                            [this](const json& item) { channel_.push_back(item); });
  }

  std::string signature_by(const std::string& key) {
    const fs::path signature = folder_ / (key + ".minisig");
    testing_support::sign_with(folder_ / (key + ".key"), folder_ / "update.tar.gz", signature);
    return testing_support::base64(read_file(signature));
  }

  static std::string manifest(const std::string& version, const std::string& signature) {
    return json{{"version", version},
                {"notes", "Faster timer"},
                {"pub_date", "2026-10-01T09:00:00Z"},
                {"platforms", {{"linux-x86_64", {{"url", archive_url}, {"signature", signature}}}}}}
        .dump();
  }

  bridge::CommandResult call(const std::string& command, json args = json::object()) {
    std::optional<bridge::CommandResult> result;
    router_.invoke({"plugin:updater|" + command, std::move(args)}, {"main", bridge::OriginKind::local},
                   [&](bridge::CommandResult r) { result.emplace(std::move(r)); });
    return result.value_or(Error{"no reply"});
  }

  std::uint32_t checked_rid() {
    const auto found = call("check");
    EXPECT_TRUE(found.ok()) << found.error().message;
    return found.ok() ? found->at("rid").get<std::uint32_t>() : 0;
  }

  std::string failure_of(const bridge::CommandResult& result) { return result ? "succeeded" : result.error().message; }

  void expect_old_program_alone() {
    EXPECT_EQ(read_file(program_), "#!/bin/sh\necho old\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "bin"), fs::directory_iterator()), 1);
  }

  testing_support::TempFolder folder_;
  fs::path program_ = folder_ / "bin" / "quillet";
  std::string archive_;
  FakeHttp http_;
  core::ResourceTable resources_;
  bridge::Router router_{bridge::CapabilityTable::app()};
  std::vector<json> channel_;
};

TEST_F(UpdaterPlugin, CheckKeepsANewerReleaseBehindAHandle) {
  const auto found = call("check");
  ASSERT_TRUE(found.ok()) << found.error().message;
  EXPECT_EQ(found->at("version"), "2026.10.0");
  EXPECT_EQ(found->at("currentVersion"), "2026.9.6");
  EXPECT_EQ(found->at("body"), "Faster timer");
  EXPECT_EQ(found->at("date"), "2026-10-01T09:00:00Z");
  EXPECT_EQ(found->at("rawJson").at("version"), "2026.10.0");
  EXPECT_EQ(resources_.size(), 1u);
  EXPECT_EQ(http_.asked, std::vector<std::string>{endpoint});
}

TEST_F(UpdaterPlugin, CheckAnswersNullOrAnErrorWithoutKeepingAnything) {
  const std::pair<Answer, std::string> cases[] = {
      {sent(manifest("2026.9.6", "x")), "null"},
      {sent(manifest("2026.9", "x")), "null"},
      {with_status(500, "oops"), "the update check failed with status: 500"},
      {sent("<html>"), "the updater response is not JSON"},
      {without_length(std::string(300 * 1024, ' ')), "the updater response is larger than 256 KiB"},
      {announcing(10 * 1024 * 1024, "{}"), "the updater response is larger than 256 KiB"},
  };
  for (const auto& [answer, expected] : cases) {
    http_.answers[endpoint] = answer;
    const auto result = call("check");
    EXPECT_EQ(result ? result->dump() : result.error().message, expected);
  }
  EXPECT_EQ(resources_.size(), 0u);
  http_.answers.erase(endpoint);
  EXPECT_EQ(failure_of(call("check")), "Could not connect");
}

TEST_F(UpdaterPlugin, DownloadAndInstallReportsProgressAndReplacesTheProgram) {
  const auto rid = checked_rid();
  const auto installed = call("download_and_install", {{"onEvent", {{"__channel__", 4}}}, {"rid", rid}});
  ASSERT_TRUE(installed.ok()) << installed.error().message;
  EXPECT_TRUE(read_file(program_).starts_with("#!/bin/sh\necho new\n"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "bin"), fs::directory_iterator()), 1);

  ASSERT_GE(channel_.size(), 4u);
  std::uint64_t received = 0;
  for (std::size_t i = 0; i < channel_.size(); ++i) {
    EXPECT_EQ(channel_[i].at("id"), 4);
    EXPECT_EQ(channel_[i].at("index"), i);
  }
  EXPECT_EQ(channel_.front().at("message"), (json{{"event", "Started"}, {"data", {{"contentLength", archive_.size()}}}}));
  for (std::size_t i = 1; i + 2 < channel_.size(); ++i) {
    EXPECT_EQ(channel_[i].at("message").at("event"), "Progress");
    received += channel_[i].at("message").at("data").at("chunkLength").get<std::uint64_t>();
  }
  EXPECT_EQ(received, archive_.size());
  EXPECT_EQ(channel_[channel_.size() - 2].at("message"), (json{{"event", "Finished"}}));
  EXPECT_EQ(channel_.back().at("end"), true);
}

TEST_F(UpdaterPlugin, SeparateDownloadThenInstall) {
  const auto rid = checked_rid();
  EXPECT_EQ(failure_of(call("install", {{"rid", rid}})), "this update has not been downloaded");
  ASSERT_TRUE(call("download", {{"onEvent", {{"__channel__", 1}}}, {"rid", rid}}).ok());
  EXPECT_EQ(read_file(program_), "#!/bin/sh\necho old\n");
  ASSERT_TRUE(call("install", {{"rid", rid}}).ok());
  EXPECT_TRUE(read_file(program_).starts_with("#!/bin/sh\necho new\n"));
}

TEST_F(UpdaterPlugin, BadDownloadsAndSignaturesLeaveTheProgramUntouched) {
  struct Case {
    const char* what;
    Answer answer;
    std::string signature_key;
    std::string message;
  };
  std::string altered = archive_;
  altered[100] = static_cast<char>(altered[100] ^ 1);
  const Case cases[] = {
      {"not found", with_status(404, "missing"), "good", "Download request failed with status: 404"},
      {"cut short", announcing(archive_.size(), archive_.substr(0, 100)), "good",
       "the download ended after 100 of " + std::to_string(archive_.size()) + " bytes"},
      {"larger than announced", announcing(archive_.size(), archive_ + "extra"), "good",
       "the download is larger than the announced " + std::to_string(archive_.size()) + " bytes"},
      {"empty", sent(""), "good", "the download is empty"},
      {"another key", sent(archive_), "other", "The signature was made with another key"},
      {"altered archive", sent(altered), "good", "The signature verification failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    http_.answers[endpoint] = sent(manifest("2026.10.0", signature_by(c.signature_key)));
    http_.answers[archive_url] = c.answer;
    const auto rid = checked_rid();
    channel_.clear();
    const auto message = failure_of(call("download_and_install", {{"onEvent", {{"__channel__", 2}}}, {"rid", rid}}));
    EXPECT_TRUE(message.starts_with(c.message)) << message;
    expect_old_program_alone();
    ASSERT_FALSE(channel_.empty());
    EXPECT_EQ(channel_.back().at("end"), true);
    // Nothing of the failed download remains to be installed.
    EXPECT_EQ(failure_of(call("install", {{"rid", rid}})), "this update has not been downloaded");
  }
}

TEST_F(UpdaterPlugin, HandlesMustBeLiveUpdates) {
  const auto rid = checked_rid();
  EXPECT_EQ(failure_of(call("download_and_install", {{"rid", 99}})), "no update with resource id 99");
  EXPECT_EQ(failure_of(call("download_and_install", json::object())), "the update command needs the update's resource id");
  EXPECT_EQ(failure_of(call("install", {{"rid", "1"}})), "the update command needs the update's resource id");
  ASSERT_TRUE(resources_.close(rid));
  EXPECT_EQ(failure_of(call("download_and_install", {{"rid", rid}})), "no update with resource id " + std::to_string(rid));
  expect_old_program_alone();
}

TEST(UpdaterPluginOff, PackagedBuildsNeverAskOrInstall) {
  FakeHttp http;
  core::ResourceTable resources;
  bridge::Router router{bridge::CapabilityTable::app()};
  UpdaterConfig off;
  off.endpoint = endpoint;
  register_updater_plugin(router, resources, http, off, [](const json&) {});
  for (const char* command : {"check", "download", "install", "download_and_install"}) {
    std::optional<bridge::CommandResult> result;
    router.invoke({std::string("plugin:updater|") + command, {{"rid", 1}}}, {"main", bridge::OriginKind::local},
                  [&](bridge::CommandResult r) { result.emplace(std::move(r)); });
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->ok());
    EXPECT_EQ(result->error().message, "self-update is not available in this build");
  }
  EXPECT_TRUE(http.asked.empty());
}

}  // namespace
}  // namespace quillet::plugins::updater
