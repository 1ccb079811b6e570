#include "plugins/floor_share/floor_routes.hpp"

namespace quillet::plugins::floor_share {
namespace {

// The page's scripts, styles and fonts, and the icons it links to.
constexpr std::string_view asset_prefixes[] = {"/_app/", "/icons/"};

bool is_asset_path(std::string_view path) {
  for (const auto prefix : asset_prefixes) {
    if (path.starts_with(prefix) && path.size() > prefix.size()) return true;
  }
  return false;
}

}  // namespace

std::string_view query_value(std::string_view query, std::string_view key) noexcept {
  while (!query.empty()) {
    const auto end = query.find('&');
    const auto pair = query.substr(0, end);
    const auto equals = pair.find('=');
    if (pair.substr(0, equals) == key) return equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return {};
}

Route route_request(const RequestHead& head, const ShareToken& token, const FloorLimits& limits) {
  if (head.header_bytes > limits.max_header_bytes) return {431, Resource::none, true};
  if (head.has_body) return {413, Resource::none, true};
  if (head.method != "GET" && head.method != "HEAD") return {405, Resource::none, false};

  if (head.path == page_path) return {200, Resource::page, false};
  if (is_asset_path(head.path)) return {200, Resource::asset, false};
  const bool snapshot = head.path == snapshot_path;
  if (!snapshot && head.path != live_path) return {404, Resource::none, false};
  if (!token.accepts(query_value(head.query, "t"))) return {403, Resource::none, false};
  return {200, snapshot ? Resource::snapshot : Resource::live, false};
}

}  // namespace quillet::plugins::floor_share
