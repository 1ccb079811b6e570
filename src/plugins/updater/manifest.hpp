#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/result.hpp"

namespace quillet::plugins::updater {

// A manifest is a few hundred bytes; anything past this is not read.
inline constexpr std::size_t max_manifest_bytes = 256 * 1024;

// One release as the desktop release manifest describes it for this target.
struct Release {
  std::string version;
  std::string notes;
  std::string date;       // "pub_date" as given; empty when the manifest has none
  std::string url;        // the update archive
  std::string signature;  // base64 of the archive's minisign signature file
  nlohmann::json raw;     // the whole manifest, for the page
};

// Reads the manifest body for one target: the key of the platform's entry in "platforms", which
// the platform names. Every malformed body is an error whose message says what is wrong.
Result<Release> parse_manifest(std::string_view body, std::string_view target);

// The error for a manifest body that outgrew max_manifest_bytes.
Error manifest_too_large();

// True for an RFC 3339 date-time such as "2026-10-01T09:00:00Z" or "2026-10-01T09:00:00.5+09:00".
bool is_rfc3339_date_time(std::string_view text);

}  // namespace quillet::plugins::updater
