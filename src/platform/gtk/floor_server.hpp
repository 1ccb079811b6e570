#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

#include "assets/bundle.hpp"
#include "platform/gtk/glib_ptr.hpp"
#include "plugins/floor_share/floor_limits.hpp"
#include "plugins/floor_share/floor_share_plugin.hpp"

namespace quillet::gtk {

struct FloorServerOptions {
  int port = 29630;  // when taken, the system picks a free one
  plugins::floor_share::FloorLimits limits;
  std::chrono::milliseconds ping_interval{2'000};
  // How long a stop waits for live streams to take their `end` event before closing them anyway.
  std::chrono::milliseconds end_grace{1'000};
};

// The floor page's HTTP server: libsoup's SoupServer on a thread of its own, with its own main
// context, listening on every IPv4 interface while the floor is shared. Nothing a client does
// reaches the main thread: commands hand work to the server's context and never wait on a client.
class SoupFloorServer final : public plugins::floor_share::FloorServer {
 public:
  SoupFloorServer(const assets::AssetBundle& bundle, FloorServerOptions options = {});
  // Ends sharing as stop() does, and waits for it: the program's end ends every floor page too.
  ~SoupFloorServer() override;
  SoupFloorServer(const SoupFloorServer&) = delete;
  SoupFloorServer& operator=(const SoupFloorServer&) = delete;

  void start(const plugins::floor_share::ShareToken& token, std::function<void(Result<int>)> done) override;
  void stop(std::function<void()> done) override;
  void publish(std::string snapshot) override;
  std::size_t live_clients() const override { return live_clients_.load(); }

  struct Session;

 private:
  // Runs `run` later on the owner's main context, unless this server is gone by then.
  void post_to_owner(std::weak_ptr<bool> alive, std::function<void()> run);
  void finish_session();

  assets::AssetBundle bundle_;
  FloorServerOptions options_;
  MainContextPtr owner_;  // the main context of the thread that made this server, where `done` runs
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::atomic<std::size_t> live_clients_{0};
  std::unique_ptr<Session> session_;
  std::thread thread_;
  std::function<void()> stopped_;
};

}  // namespace quillet::gtk
