#pragma once

#include <chrono>
#include <cstddef>

namespace quillet::plugins::floor_share {

// What one client may cost the floor server; a client past any of these is refused or dropped.
struct FloorLimits {
  std::size_t max_live = 256;          // open live streams; the next gets 503
  std::size_t max_connections = 512;   // open connections of any kind, well below the process's descriptors
  std::size_t max_header_bytes = 8 * 1024;
  std::size_t max_queued_bytes = 256 * 1024;  // a live stream's events not yet taken by its client
  // From the connection's opening, or the end of its previous response, to a complete request head.
  std::chrono::milliseconds request_timeout{10'000};
  // A response, or a live stream with events waiting, that the client takes nothing of for this long.
  std::chrono::milliseconds stall_timeout{15'000};
};

}  // namespace quillet::plugins::floor_share
