#include "bridge/channel.hpp"

namespace quillet::bridge {

std::optional<ChannelWriter> ChannelWriter::from_argument(const nlohmann::json& argument) {
  if (!argument.is_object()) return std::nullopt;
  const auto id = argument.find("__channel__");
  if (id == argument.end() || !id->is_number_integer()) return std::nullopt;
  const auto value = id->get<std::int64_t>();
  if (value < 0 || value > UINT32_MAX) return std::nullopt;
  return ChannelWriter(static_cast<std::uint32_t>(value));
}

nlohmann::json ChannelWriter::message(nlohmann::json payload) {
  return {{"id", id_}, {"index", next_index_++}, {"message", std::move(payload)}};
}

nlohmann::json ChannelWriter::end() { return {{"id", id_}, {"index", next_index_++}, {"end", true}}; }

}  // namespace quillet::bridge
