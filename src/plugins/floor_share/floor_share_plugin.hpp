#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/result.hpp"
#include "bridge/router.hpp"
#include "plugins/floor_share/share_token.hpp"

namespace quillet::plugins::floor_share {

// The server that carries the floor page to the venue's network. Every method is called on the
// program's main thread, and every `done` runs there too, later, never inside the call.
class FloorServer {
 public:
  virtual ~FloorServer() = default;
  // Listens on every IPv4 interface for one sharing session whose data requests must present
  // `token`; `done` gets the port, or why nothing could listen.
  virtual void start(const ShareToken& token, std::function<void(Result<int>)> done) = 0;
  // Stops listening, ends every live stream with an `end` event and closes every connection.
  virtual void stop(std::function<void()> done) = 0;
  // The latest snapshot (text snapshot_text made), kept and sent to every live stream. Started only.
  virtual void publish(std::string snapshot) = 0;
  // Live streams open now.
  virtual std::size_t live_clients() const = 0;
};

// The machine's addresses a phone on the venue's network can reach: every non-loopback IPv4 address.
using AddressSource = std::function<std::vector<std::string>()>;

// Whether the floor is shared, and the session's token, port and addresses. Starts and stops are
// carried out one at a time in the order they were asked for; each answers with the state it left.
class FloorShare {
 public:
  FloorShare(FloorServer& server, AddressSource addresses) : server_(server), addresses_(std::move(addresses)) {}

  void start(bridge::Reply reply);
  void stop(bridge::Reply reply);
  // {"sharing", "port", "token", "addresses", "clients"}; while not sharing: false, null, null, [], 0.
  nlohmann::json status() const;
  // Checks the snapshot and hands it to the server while sharing; drops it otherwise.
  Status publish(const nlohmann::json& snapshot);

 private:
  enum class Change { start, stop };
  struct Request {
    Change change;
    bridge::Reply reply;
  };
  void run_next();
  void started(Result<int> port);
  void stopped();

  FloorServer& server_;
  AddressSource addresses_;
  std::deque<Request> requests_;
  bool busy_ = false;  // the server is starting or stopping
  std::optional<ShareToken> token_;
  std::optional<int> port_;  // set while sharing
};

// "plugin:floor-share|start", "|stop", "|status" and "|publish" ({"snapshot": {...}}), which the
// capability table grants to the main window's own pages only.
void register_floor_share_plugin(bridge::Router& router, FloorShare& share);

}  // namespace quillet::plugins::floor_share
