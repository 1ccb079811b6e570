#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "bridge/capabilities.hpp"
#include "bridge/router.hpp"
#include "plugins/core/resources.hpp"
#include "plugins/notification/notification_plugin.hpp"
#include "plugins/opener/opener_plugin.hpp"
#include "plugins/page_theme/page_theme.hpp"
#include "plugins/process/process_plugin.hpp"

namespace quillet::plugins {
namespace {

using nlohmann::json;

bridge::CommandResult call(const bridge::Router& router, const std::string& key, json args) {
  std::optional<bridge::CommandResult> result;
  router.invoke({key, std::move(args)}, {"main", bridge::OriginKind::local},
                [&](bridge::CommandResult r) { result.emplace(std::move(r)); });
  return result.value_or(Error{"no reply"});
}

struct FakeSink final : notification::NotificationSink {
  std::vector<notification::Notification> posted;
  std::optional<std::string> fail_with;
  void post(const notification::Notification& n, std::function<void(Status)> done) override {
    posted.push_back(n);
    if (fail_with) {
      done(Error{*fail_with});
    } else {
      done(ok_status());
    }
  }
  void permission(std::function<void(notification::Permission)> done) override { done(answer); }
  void request_permission(std::function<void(notification::Permission)> done) override { done(answer); }
  notification::Permission answer = notification::Permission::granted;
};

struct NotifyCase {
  const char* what;
  json args;
  std::optional<std::string> error;
  std::string summary;
  std::string body;
  bool sound;
};

void PrintTo(const NotifyCase& c, std::ostream* os) { *os << c.what; }

class NotifyArgsTest : public testing::TestWithParam<NotifyCase> {};

TEST_P(NotifyArgsTest, ReadsTitleBodyAndSound) {
  const auto& c = GetParam();
  const auto notification = notification::notification_from_args(c.args);
  if (c.error) {
    ASSERT_FALSE(notification.ok());
    EXPECT_EQ(notification.error().message, *c.error);
    return;
  }
  ASSERT_TRUE(notification.ok()) << notification.error().message;
  EXPECT_EQ(notification->summary, c.summary);
  EXPECT_EQ(notification->body, c.body);
  EXPECT_EQ(notification->sound, c.sound);
}

INSTANTIATE_TEST_SUITE_P(
    Args, NotifyArgsTest,
    testing::Values(
        NotifyCase{"with sound", {{"options", {{"title", "Quillet"}, {"body", "残り10分"}, {"sound", "default"}}}},
                   {}, "Quillet", "残り10分", true},
        NotifyCase{"silent", {{"options", {{"title", "Quillet"}, {"body", "終了"}}}}, {}, "Quillet", "終了", false},
        NotifyCase{"other sound name", {{"options", {{"title", "Q"}, {"sound", "bell"}}}}, {}, "Q", "", false},
        NotifyCase{"null body", {{"options", {{"title", "Q"}, {"body", nullptr}}}}, {}, "Q", "", false},
        NotifyCase{"unknown options kept out", {{"options", {{"title", "Q"}, {"icon", "x.png"}}}}, {}, "Q", "", false},
        NotifyCase{"no options", json::object(), "notify needs options", "", "", false},
        NotifyCase{"options not an object", {{"options", "Quillet"}}, "notify needs options", "", "", false},
        NotifyCase{"no title", {{"options", {{"body", "b"}}}}, "notify needs a title", "", "", false},
        NotifyCase{"title not text", {{"options", {{"title", 3}}}}, "notify needs a title", "", "", false},
        NotifyCase{"body not text", {{"options", {{"title", "Q"}, {"body", 5}}}},
                   "the notification body must be text", "", "", false},
        NotifyCase{"huge title", {{"options", {{"title", std::string(70000, 'x')}}}},
                   "the notification text is too long", "", "", false}));

TEST(NotificationPlugin, PostsAndReportsTheServicesFailure) {
  bridge::Router router(bridge::CapabilityTable::app());
  FakeSink sink;
  notification::register_notification_plugin(router, sink);
  const json args = {{"options", {{"title", "Quillet"}, {"body", "残り5分"}}}};
  EXPECT_TRUE(call(router, "plugin:notification|notify", args).ok());
  sink.fail_with = "the notification service refused: gone";
  EXPECT_EQ(call(router, "plugin:notification|notify", args).error().message, "the notification service refused: gone");
  EXPECT_EQ(sink.posted.size(), 2U);
  EXPECT_EQ(call(router, "plugin:notification|is_permission_granted", json::object()).value(), true);
  EXPECT_EQ(call(router, "plugin:notification|request_permission", json::object()).value(), "granted");
  EXPECT_FALSE(call(router, "plugin:notification|get_pending", json::object()).ok());
}

TEST(NotificationPlugin, PermissionCommandsAnswerWhatTheSystemSays) {
  using notification::Permission;
  for (const auto& [answer, name] : {std::pair{Permission::granted, "granted"}, std::pair{Permission::denied, "denied"},
                                     std::pair{Permission::prompt, "prompt"}}) {
    bridge::Router router(bridge::CapabilityTable::app());
    FakeSink sink;
    sink.answer = answer;
    notification::register_notification_plugin(router, sink);
    EXPECT_EQ(call(router, "plugin:notification|is_permission_granted", json::object()).value(),
              answer == Permission::granted)
        << name;
    EXPECT_EQ(call(router, "plugin:notification|request_permission", json::object()).value(), name);
    EXPECT_EQ(call(router, "plugin:notification|permission_state", json::object()).value(), name);
    EXPECT_EQ(call(router, "plugin:notification|check_permissions", json::object()).value(), json({{"display", name}}));
  }
}

struct FakeLauncher final : opener::UrlLauncher {
  std::vector<std::string> opened;
  void launch(const std::string& url, std::function<void(Status)> done) override {
    opened.push_back(url);
    done(ok_status());
  }
};

TEST(OpenerPlugin, OpensOnlyWhatTheScopeAllows) {
  const auto& table = bridge::CapabilityTable::app();
  bridge::Router router(table);
  FakeLauncher launcher;
  opener::register_opener_plugin(router, table, launcher);

  EXPECT_TRUE(call(router, "plugin:opener|open_url", {{"url", "mailto:a@example.com"}}).ok());
  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,x", "/app"}) {
    EXPECT_EQ(call(router, "plugin:opener|open_url", {{"url", refused}}).error().message,
              std::string("Not allowed to open url ") + refused);
  }
  EXPECT_EQ(call(router, "plugin:opener|open_url", {{"url", 5}}).error().message, "open_url needs a url");
  EXPECT_EQ(launcher.opened, std::vector<std::string>{"mailto:a@example.com"});
}

struct FakeProcess final : process::ProcessControl {
  std::vector<int> exits;
  int restarts = 0;
  void exit(int code) override { exits.push_back(code); }
  Status restart() override {
    ++restarts;
    return ok_status();
  }
};

struct FakePageTheme final : page_theme::PageThemeControl {
  std::vector<page_theme::PageTheme> applied;
  Status apply(page_theme::PageTheme theme) override {
    applied.push_back(theme);
    return ok_status();
  }
};

TEST(PageThemePlugin, TakesOnlyTheTwoThemes) {
  bridge::Router router(bridge::CapabilityTable::app());
  FakePageTheme control;
  page_theme::register_page_theme_command(router, control);
  EXPECT_TRUE(call(router, "plugin:window|set_page_theme", {{"theme", "dark"}}).ok());
  EXPECT_TRUE(call(router, "plugin:window|set_page_theme", {{"theme", "light"}}).ok());
  for (const json& refused : {json::object(), json{{"theme", "Dark"}}, json{{"theme", 1}}, json{{"theme", "#000"}},
                              json("dark"), json::array({"dark"}), json(nullptr)}) {
    const auto result = call(router, "plugin:window|set_page_theme", refused);
    ASSERT_FALSE(result.ok()) << refused.dump();
    EXPECT_EQ(result.error().message, "theme must be \"light\" or \"dark\"");
  }
  EXPECT_EQ(control.applied, (std::vector{page_theme::PageTheme::dark, page_theme::PageTheme::light}));
}

TEST(PageThemeFile, KeepsTheLastThemeAndReadsAnythingElseAsLight) {
  const auto dir = std::filesystem::temp_directory_path() / ("quillet-theme-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const auto file = dir / "data" / page_theme::theme_file_name;
  EXPECT_EQ(page_theme::load_theme(file), page_theme::PageTheme::light);
  ASSERT_TRUE(page_theme::save_theme(file, page_theme::PageTheme::dark).ok());
  EXPECT_EQ(page_theme::load_theme(file), page_theme::PageTheme::dark);
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
  for (const char* text : {"", "dar", "dark mode\n", "\xff\xfe", "DARK"}) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    EXPECT_EQ(page_theme::load_theme(file), page_theme::PageTheme::light) << text;
  }
  std::filesystem::remove_all(dir);
}

TEST(ProcessPlugin, ExitTakesAWholeNumberCode) {
  bridge::Router router(bridge::CapabilityTable::app());
  FakeProcess control;
  process::register_process_plugin(router, control);
  EXPECT_TRUE(call(router, "plugin:process|exit", {{"code", 3}}).ok());
  EXPECT_TRUE(call(router, "plugin:process|exit", json::object()).ok());
  EXPECT_FALSE(call(router, "plugin:process|exit", {{"code", "3"}}).ok());
  EXPECT_FALSE(call(router, "plugin:process|exit", {{"code", 1.5}}).ok());
  EXPECT_FALSE(call(router, "plugin:process|exit", {{"code", 1e12}}).ok());
  EXPECT_EQ(control.exits, (std::vector<int>{3, 0}));
}

TEST(ResourcesPlugin, ClosesEachHandleOnce) {
  bridge::Router router(bridge::CapabilityTable::app());
  core::ResourceTable resources;
  core::register_resources_plugin(router, resources);
  const auto rid = resources.add(std::make_shared<int>(1));
  EXPECT_TRUE(call(router, "plugin:resources|close", {{"rid", rid}}).ok());
  EXPECT_EQ(call(router, "plugin:resources|close", {{"rid", rid}}).error().message, "no resource " + std::to_string(rid));
  EXPECT_FALSE(call(router, "plugin:resources|close", {{"rid", "1"}}).ok());
  EXPECT_EQ(resources.size(), 0U);
}

}  // namespace
}  // namespace quillet::plugins
