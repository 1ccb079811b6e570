#pragma once

#include <functional>

#include "bridge/router.hpp"

namespace quillet::plugins::clock {

// Whether the system keeps its clock synchronised with a time server, as the system says.
enum class SyncState { synchronized, not_synchronized, unknown };

// The system's time service.
class ClockSyncSource {
 public:
  virtual ~ClockSyncSource() = default;
  // Answers once; a service that cannot be reached or read answers `unknown`.
  virtual void read(std::function<void(SyncState)> done) = 0;
};

// {"synchronized": true}, false, or null for unknown.
nlohmann::json sync_state_json(SyncState state);

// "plugin:clock|sync_state", which the capability table grants to the main window's own pages only.
// It takes no arguments and changes nothing.
void register_clock_plugin(bridge::Router& router, ClockSyncSource& source);

}  // namespace quillet::plugins::clock
