#include "plugins/clock/clock_plugin.hpp"

namespace quillet::plugins::clock {

nlohmann::json sync_state_json(SyncState state) {
  switch (state) {
    case SyncState::synchronized:
      return {{"synchronized", true}};
    case SyncState::not_synchronized:
      return {{"synchronized", false}};
    case SyncState::unknown:
      return {{"synchronized", nullptr}};
  }
  return {{"synchronized", nullptr}};
}

void register_clock_plugin(bridge::Router& router, ClockSyncSource& source) {
  router.add("clock", "sync_state", [&source](const nlohmann::json&, bridge::Reply reply) {
    source.read([reply = std::move(reply)](SyncState state) { reply(sync_state_json(state)); });
  });
}

}  // namespace quillet::plugins::clock
