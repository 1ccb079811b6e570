#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "plugins/floor_share/floor_limits.hpp"

namespace quillet::plugins::floor_share {

using ConnectionId = std::uint64_t;
using TimePoint = std::chrono::steady_clock::time_point;

// The floor server's open connections and the limits on each: how many may be open, how long a
// request may take to arrive, how far a live stream's client may fall behind. It decides; the
// server closes what it is told to.
class ConnectionTable {
 public:
  explicit ConnectionTable(FloorLimits limits) : limits_(limits) {}

  struct Admission {
    bool admitted = false;
    std::optional<ConnectionId> evicted;  // to be closed at once to make room for the new one
  };
  // A connection just accepted. At the cap, the connection that has waited longest for a request
  // makes room (an idle or half-sent one: never a stream or a response in progress); when every
  // connection is busy, the new one is refused.
  Admission admit(ConnectionId id, TimePoint now);

  // The connection may send its next request: its response is complete.
  void await_request(ConnectionId id, TimePoint now);
  // Its request head has arrived; the response is on its way.
  void respond(ConnectionId id, TimePoint now);
  // Turns the response into a live stream; false when the live streams are at their cap.
  bool open_live(ConnectionId id, TimePoint now);
  // Hands events to a live stream; false when its client has fallen too far behind to keep.
  bool queue(ConnectionId id, std::size_t bytes, TimePoint now);
  // The client took `bytes` more of its response or stream.
  void wrote(ConnectionId id, std::size_t bytes, TimePoint now);
  void remove(ConnectionId id);

  // Connections past their time: a request that has not arrived, a response or a stream with
  // events waiting that the client has taken nothing of.
  std::vector<ConnectionId> overdue(TimePoint now) const;

  std::size_t size() const noexcept { return entries_.size(); }
  std::size_t live_count() const noexcept { return live_; }
  bool is_live(ConnectionId id) const;

 private:
  enum class Phase { awaiting_request, responding, live };
  struct Entry {
    Phase phase = Phase::awaiting_request;
    TimePoint since;            // when the wait began, or the client last took something
    std::size_t backlog = 0;    // live only: queued and not yet written
  };
  Entry* find(ConnectionId id);
  void leave_live(Entry& entry);

  FloorLimits limits_;
  std::unordered_map<ConnectionId, Entry> entries_;
  std::size_t live_ = 0;
};

}  // namespace quillet::plugins::floor_share
