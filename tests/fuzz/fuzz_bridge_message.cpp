// Any message a page or a frame can post to the bridge, from any window and origin: it is parsed
// or refused with a message, every parsed call gets exactly one reply, and a refused call runs
// nothing. The first byte picks the sender; "@KEY@" in the rest stands for this run's key, so the
// fuzzer reaches the router as well as the key check.
#include <optional>
#include <string>

#include "bridge/capabilities.hpp"
#include "bridge/message.hpp"
#include "bridge/router.hpp"
#include "bridge/run_key.hpp"
#include "fuzz_input.hpp"
#include "plugins/core/resources.hpp"
#include "plugins/notification/notification_plugin.hpp"
#include "plugins/opener/opener_plugin.hpp"
#include "plugins/process/process_plugin.hpp"
#include "plugins/window_state/window_state_plugin.hpp"

using namespace quillet;

namespace {

int commands_run = 0;

struct Sink final : plugins::notification::NotificationSink {
  void post(const plugins::notification::Notification&, std::function<void(Status)> done) override {
    ++commands_run;
    done(ok_status());
  }
};
struct Launcher final : plugins::opener::UrlLauncher {
  void launch(const std::string&, std::function<void(Status)> done) override {
    ++commands_run;
    done(ok_status());
  }
};
struct Process final : plugins::process::ProcessControl {
  void exit(int) override { ++commands_run; }
  Status restart() override {
    ++commands_run;
    return ok_status();
  }
};
struct WindowState final : plugins::window_state::WindowStateControl {
  Status save() override {
    ++commands_run;
    return ok_status();
  }
  Status restore() override {
    ++commands_run;
    return ok_status();
  }
};

struct Bridge {
  bridge::RunKey key = bridge::RunKey::generate();
  Sink sink;
  Launcher launcher;
  Process process;
  WindowState window_state;
  plugins::core::ResourceTable resources;
  bridge::Router router{bridge::CapabilityTable::app()};

  Bridge() {
    const auto& table = bridge::CapabilityTable::app();
    plugins::notification::register_notification_plugin(router, sink);
    plugins::opener::register_opener_plugin(router, table, launcher);
    plugins::process::register_process_plugin(router, process);
    plugins::window_state::register_window_state_plugin(router, window_state);
    plugins::core::register_resources_plugin(router, resources);
  }
};

std::string with_key(std::string_view text, const std::string& key) {
  std::string out(text);
  for (std::size_t at = out.find("@KEY@"); at != std::string::npos; at = out.find("@KEY@", at + key.size())) {
    out.replace(at, 5, key);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Bridge bridge;
  if (size == 0) return 0;
  static constexpr std::string_view windows[] = {"main", "display", "other", ""};
  const bridge::CallSite site{windows[data[0] & 3U],
                              (data[0] & 4U) != 0 ? bridge::OriginKind::remote : bridge::OriginKind::local};
  const auto invocation = bridge::parse_message(with_key(fuzz::as_text(data + 1, size - 1), bridge.key.text()), bridge.key);
  if (!invocation.ok()) {
    if (invocation.error().message.empty()) fuzz::broken("a refusal without a message");
    return 0;
  }
  const bool allowed = bridge::CapabilityTable::app().check(invocation->command_key, site).ok();
  const int before = commands_run;
  int replies = 0;
  std::optional<bridge::CommandResult> result;
  bridge.router.invoke(*invocation, site, [&](bridge::CommandResult r) {
    ++replies;
    result.emplace(std::move(r));
  });
  if (replies != 1) fuzz::broken("a call got no reply or more than one");
  if (!allowed && commands_run != before) fuzz::broken("a refused call ran a command");
  if (!result->ok() && result->error().message.empty()) fuzz::broken("a failure without a message");
  return 0;
}
