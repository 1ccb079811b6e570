#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/result.hpp"

namespace quillet::plugins::floor_share {

inline constexpr std::size_t max_snapshot_bytes = 64 * 1024;

// The round as the main window publishes it, checked for its shape and written compactly (one
// line, as an event's data line needs): {"v": 1, "round": n >= 1, "publishedAt": ms, "timers": [...],
// "extensions": [...], "breaks": [...]} and no other key, at most 64 KiB written.
Result<std::string> snapshot_text(const nlohmann::json& snapshot);

// {"serverNow": ms, "snapshot": <the latest snapshot or null>}: the snapshot endpoint's body and the
// data of a snapshot event. `snapshot` is text snapshot_text made.
std::string snapshot_payload(std::int64_t server_now_ms, const std::optional<std::string>& snapshot);

// The live stream's events, each complete with its closing blank line.
std::string snapshot_event(std::int64_t server_now_ms, const std::optional<std::string>& snapshot);
std::string ping_event(std::int64_t server_now_ms);
std::string end_event();

}  // namespace quillet::plugins::floor_share
