#include "plugins/floor_share/floor_snapshot.hpp"

#include <array>
#include <string_view>

namespace quillet::plugins::floor_share {
namespace {

constexpr std::array<std::string_view, 3> list_keys = {"timers", "extensions", "breaks"};
constexpr std::array<std::string_view, 6> known_keys = {"v", "round", "publishedAt", "timers", "extensions", "breaks"};

bool is_known_key(std::string_view key) {
  for (const auto known : known_keys) {
    if (key == known) return true;
  }
  return false;
}

bool is_round_number(const nlohmann::json& round) {
  if (round.is_number_unsigned()) return round.get<std::uint64_t>() >= 1;
  return round.is_number_integer() && round.get<std::int64_t>() >= 1;
}

std::string event(std::string_view name, std::string_view data) {
  std::string text;
  text.reserve(name.size() + data.size() + 16);
  text.append("event: ").append(name).append("\ndata: ").append(data).append("\n\n");
  return text;
}

}  // namespace

Result<std::string> snapshot_text(const nlohmann::json& snapshot) {
  if (!snapshot.is_object()) return Error{"the floor snapshot must be an object"};
  for (const auto& [key, value] : snapshot.items()) {
    if (!is_known_key(key)) return Error{"the floor snapshot has an unknown key: " + key};
  }
  const auto version = snapshot.find("v");
  if (version == snapshot.end() || !version->is_number_integer() || *version != 1) {
    return Error{"the floor snapshot must have \"v\": 1"};
  }
  const auto round = snapshot.find("round");
  if (round == snapshot.end() || !is_round_number(*round)) {
    return Error{"the floor snapshot's round must be a whole number from 1"};
  }
  const auto published = snapshot.find("publishedAt");
  if (published == snapshot.end() || !published->is_number()) {
    return Error{"the floor snapshot's publishedAt must be a number"};
  }
  for (const auto key : list_keys) {
    const auto list = snapshot.find(key);
    if (list == snapshot.end() || !list->is_array()) {
      return Error{"the floor snapshot's " + std::string(key) + " must be a list"};
    }
  }
  // Strings are written with their control characters escaped, so the text is one line.
  auto text = snapshot.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() > max_snapshot_bytes) {
    return Error{"the floor snapshot is " + std::to_string(text.size()) + " bytes, over the limit of " +
                 std::to_string(max_snapshot_bytes)};
  }
  return text;
}

std::string snapshot_payload(std::int64_t server_now_ms, const std::optional<std::string>& snapshot) {
  return "{\"serverNow\":" + std::to_string(server_now_ms) + ",\"snapshot\":" + (snapshot ? *snapshot : "null") + "}";
}

std::string snapshot_event(std::int64_t server_now_ms, const std::optional<std::string>& snapshot) {
  return event("snapshot", snapshot_payload(server_now_ms, snapshot));
}

std::string ping_event(std::int64_t server_now_ms) {
  return event("ping", "{\"serverNow\":" + std::to_string(server_now_ms) + "}");
}

std::string end_event() { return event("end", "{}"); }

}  // namespace quillet::plugins::floor_share
