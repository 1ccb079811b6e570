#pragma once

#include <cstddef>
#include <string_view>

#include "plugins/floor_share/floor_limits.hpp"
#include "plugins/floor_share/share_token.hpp"

namespace quillet::plugins::floor_share {

// What the floor server serves: the page and its assets to anyone on the network, the round's
// data only to a request that presents the session's token.
enum class Resource { none, page, asset, snapshot, live };

// A request as it arrives, before its body (if any) is read.
struct RequestHead {
  std::string_view method;
  std::string_view path;   // decoded, without the query
  std::string_view query;  // as sent, without the '?'
  std::size_t header_bytes = 0;  // the request line and every header field
  bool has_body = false;         // a non-zero Content-Length or a chunked body
};

struct Route {
  int status = 200;
  Resource resource = Resource::none;  // set when status is 200
  bool close_connection = false;       // after the refusal: the rest of the request is not worth reading
};

inline constexpr std::string_view page_path = "/floor";
inline constexpr std::string_view snapshot_path = "/floor/snapshot";
inline constexpr std::string_view live_path = "/floor/live";
inline constexpr std::string_view allowed_methods = "GET, HEAD";

// The status and resource for a request head. A 200 for an asset still becomes a 404 when the
// bundle has no such file; the live stream's cap is the server's to apply.
Route route_request(const RequestHead& head, const ShareToken& token, const FloorLimits& limits);

// The raw value of the first `key` in a query ("t=ab&x=1" → "ab"); empty when absent.
std::string_view query_value(std::string_view query, std::string_view key) noexcept;

}  // namespace quillet::plugins::floor_share
