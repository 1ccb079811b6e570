#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/build_settings.hpp"
#include "app/plugin_wiring.hpp"
#include "fixture_bundle.hpp"
#include "plugins/page_theme/page_theme.hpp"
#include "temp_folder.hpp"

namespace quillet::app {
namespace {

using nlohmann::json;
using testing_support::TempFolder;

struct FakeWindow final : MainWindowControl {
  int closes = 0;
  int saves = 0;
  int restores = 0;
  std::vector<std::string> painted;
  void close() override { ++closes; }
  void save_state() override { ++saves; }
  void restore_state() override { ++restores; }
  void paint_background(std::string_view colour) override { painted.emplace_back(colour); }
};

struct FakeNotifications final : plugins::notification::NotificationSink {
  void post(const plugins::notification::Notification&, std::function<void(Status)> done) override {
    done(ok_status());
  }
  void permission(std::function<void(plugins::notification::Permission)> done) override {
    done(plugins::notification::Permission::denied);
  }
  void request_permission(std::function<void(plugins::notification::Permission)> done) override {
    done(plugins::notification::Permission::denied);
  }
};

struct FakeLauncher final : plugins::opener::UrlLauncher {
  std::vector<std::string> opened;
  void launch(const std::string& url, std::function<void(Status)> done) override {
    opened.push_back(url);
    done(ok_status());
  }
};

struct FakeDisplay final : plugins::display::DisplayControl {
  int opens = 0;
  Status open() override {
    ++opens;
    return ok_status();
  }
};

struct FakeHttp final : plugins::updater::HttpClient {
  std::vector<std::string> asked;
  void get(const std::string& url, plugins::updater::StreamHandlers handlers) override {
    asked.push_back(url);
    handlers.done(Error{"offline"});
  }
};

struct FakeClock final : plugins::clock::ClockSyncSource {
  void read(std::function<void(plugins::clock::SyncState)> done) override {
    done(plugins::clock::SyncState::synchronized);
  }
};

struct FakeFloorServer final : plugins::floor_share::FloorServer {
  void start(const plugins::floor_share::ShareToken&, std::function<void(Result<int>)> done) override { done(29630); }
  void stop(std::function<void()> done) override { done(); }
  void publish(std::string) override {}
  std::size_t live_clients() const override { return 0; }
};

const AppContext& test_context() {
  static const std::array<std::uint8_t, window_icon_side * window_icon_side * 4> icon{};
  static const AppContext context = build_context(build_settings(), assets::fixture_bundle(), icon, false).value();
  return context;
}

// A wiring over fakes in a data folder of its own, registered as a platform's shell does it.
class Wired {
 public:
  explicit Wired(const std::filesystem::path& data_folder)
      : wiring(test_context(), {.data_folder = data_folder,
                                .shell_version = "2.50.6",
                                .delay = [](unsigned, std::function<void()>) {},
                                .updater = updater_config(test_context(), true, data_folder / "quillet", "plan9-mips")}) {}

  void register_plugins() {
    wiring.register_plugins({window, notifications, launcher, display, http, clock, [](const json&) {}, floor_server,
                             [] { return std::vector<std::string>{"192.168.1.5"}; }});
  }

  bridge::CommandResult call(const std::string& key, json args = json::object()) {
    std::optional<bridge::CommandResult> result;
    wiring.router().invoke({key, std::move(args)}, {"main", bridge::OriginKind::local},
                           [&](bridge::CommandResult r) { result.emplace(std::move(r)); });
    return result.value_or(Error{"no reply"});
  }

  FakeWindow window;
  FakeNotifications notifications;
  FakeLauncher launcher;
  FakeDisplay display;
  FakeHttp http;
  FakeClock clock;
  FakeFloorServer floor_server;
  PluginWiring wiring;
};

TEST(PluginWiring, WindowCommandsReachThePlatformsWindowNotTheCorePlaceholders) {
  const TempFolder folder;
  Wired wired(folder.path());
  wired.register_plugins();
  EXPECT_EQ(wired.window.painted, std::vector<std::string>{"#f7fafa"});

  EXPECT_TRUE(wired.call("plugin:window|set_page_theme", {{"theme", "dark"}}).ok());
  EXPECT_TRUE(wired.call("plugin:window|open_display").ok());
  EXPECT_TRUE(wired.call("plugin:window-state|save_window_state").ok());
  EXPECT_TRUE(wired.call("plugin:window-state|restore_state").ok());
  EXPECT_EQ(wired.window.painted, (std::vector<std::string>{"#f7fafa", "#212931"}));
  EXPECT_EQ(plugins::page_theme::load_theme(folder / std::string(plugins::page_theme::theme_file_name)),
            plugins::page_theme::PageTheme::dark);
  EXPECT_EQ(wired.display.opens, 1);
  EXPECT_EQ(wired.window.saves, 1);
  EXPECT_EQ(wired.window.restores, 1);
  EXPECT_EQ(wired.call("plugin:app|shell_version").value(), "2.50.6");
  EXPECT_EQ(wired.call("plugin:notification|request_permission").value(), "denied");
  EXPECT_EQ(wired.call("plugin:clock|sync_state").value(), json({{"synchronized", true}}));
  EXPECT_EQ(wired.call("plugin:floor-share|start").value()["addresses"], json({"192.168.1.5"}));

  EXPECT_FALSE(wired.wiring.restart_requested());
  EXPECT_TRUE(wired.call("plugin:process|exit", {{"code", 3}}).ok());
  EXPECT_EQ(wired.wiring.exit_status(), 3);
  // On success the program ends, so the call is never answered.
  EXPECT_EQ(wired.call("plugin:process|restart").error().message, "no reply");
  EXPECT_TRUE(wired.wiring.restart_requested());
  EXPECT_EQ(wired.window.closes, 2);
}

TEST(PluginWiring, TheUpdaterAsksTheBuildsEndpointForThePlatformsEntry) {
  const TempFolder folder;
  Wired wired(folder.path());
  const auto config = updater_config(test_context(), true, folder / "quillet", "plan9-mips");
  EXPECT_EQ(config.target, "plan9-mips");
  EXPECT_EQ(config.endpoint, build_settings().updater_endpoint);
  EXPECT_EQ(config.current_version, test_context().identity.version);
  wired.register_plugins();
  EXPECT_EQ(wired.call("plugin:updater|check").error().message, "offline");
  EXPECT_EQ(wired.http.asked, std::vector<std::string>{config.endpoint});
}

TEST(PluginWiring, LeavesTheAppOnlyForWhatTheOpenerScopeAllows) {
  const TempFolder folder;
  Wired wired(folder.path());
  wired.wiring.open_outside("https://example.com/");  // before the platform's services exist: refused
  wired.register_plugins();
  for (const char* url : {"https://example.com/rules", "mailto:judge@example.com", "file:///etc/passwd",
                          "javascript:alert(1)", "quillet://localhost/app", ""}) {
    wired.wiring.open_outside(url);
  }
  EXPECT_EQ(wired.launcher.opened, (std::vector<std::string>{"https://example.com/rules", "mailto:judge@example.com"}));
}

TEST(PluginWiring, ReplaysWhatTheLastRunJournaledInTheSameDataFolder) {
  const TempFolder folder;
  {
    Wired first(folder.path());
    first.register_plugins();
    EXPECT_TRUE(first.call("plugin:storage|journal", {{"key", "quillet.timer"}, {"value", "{\"left\":600}"}}).ok());
  }
  const Wired next(folder.path());
  const auto script = next.wiring.journal_replay_script();
  EXPECT_NE(script.find("quillet.timer"), std::string::npos) << script;

  const TempFolder elsewhere;
  const Wired other(elsewhere.path());
  EXPECT_EQ(other.wiring.journal_replay_script().find("quillet.timer"), std::string::npos);
}

}  // namespace
}  // namespace quillet::app
