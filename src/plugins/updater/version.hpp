#pragma once

#include <string_view>

namespace quillet::plugins::updater {

// Dotted versions compared part by part as base-10 numbers; a missing or
// non-numeric part counts as 0, so "2026.9" equals "2026.9.0" and
// "2026.10.0" is newer than "2026.9.6". Negative, zero or positive like strcmp.
int compare_versions(std::string_view a, std::string_view b);

inline bool is_newer(std::string_view offered, std::string_view running) {
  return compare_versions(offered, running) > 0;
}

}  // namespace quillet::plugins::updater
