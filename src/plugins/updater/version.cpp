#include "plugins/updater/version.hpp"

#include <charconv>
#include <cstdint>
#include <vector>

namespace quillet::plugins::updater {
namespace {

std::vector<std::uint64_t> parts_of(std::string_view version) {
  std::vector<std::uint64_t> parts;
  while (true) {
    const auto dot = version.find('.');
    const auto part = version.substr(0, dot);
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
    // Only a part that is wholly a number counts; "1a", "" and "x" are 0.
    parts.push_back(error == std::errc{} && end == part.data() + part.size() ? number : 0);
    if (dot == std::string_view::npos) break;
    version.remove_prefix(dot + 1);
  }
  return parts;
}

}  // namespace

int compare_versions(std::string_view a, std::string_view b) {
  const auto left = parts_of(a);
  const auto right = parts_of(b);
  for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
    const std::uint64_t x = i < left.size() ? left[i] : 0;
    const std::uint64_t y = i < right.size() ? right[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace quillet::plugins::updater
