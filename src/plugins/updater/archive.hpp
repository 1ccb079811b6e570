#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "app/result.hpp"

namespace quillet::plugins::updater {

// The member of an update archive that is the program itself.
inline constexpr std::string_view program_member = "quillet";
// No program is this large; a header claiming more is a damaged archive.
inline constexpr std::uint64_t max_program_bytes = std::uint64_t{1} << 30;

using ChunkSink = std::function<Status(std::span<const std::uint8_t>)>;

// Streams the program member of a gzip-compressed tar archive (ustar) to `sink`.
Status extract_program(const std::filesystem::path& archive, const ChunkSink& sink);

}  // namespace quillet::plugins::updater
