#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace quillet::bridge {

// The page creates a progress channel and passes {"__channel__": id} inside a
// command's arguments; the native side numbers what it sends on it, and the page's bridge
// script (scripts.cpp) hands the messages on in that order.
class ChannelWriter {
 public:
  explicit ChannelWriter(std::uint32_t id) : id_(id) {}
  // Reads the channel id out of a command argument; nullopt when it is not a channel.
  static std::optional<ChannelWriter> from_argument(const nlohmann::json& argument);

  nlohmann::json message(nlohmann::json payload);
  // The end marker takes the next index: the channel closes once every lower index is delivered.
  nlohmann::json end();
  std::uint32_t id() const noexcept { return id_; }

 private:
  std::uint32_t id_;
  std::uint64_t next_index_ = 0;
};

}  // namespace quillet::bridge
