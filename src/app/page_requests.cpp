#include "app/page_requests.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "app/context.hpp"

namespace quillet::app {
namespace {

bool on_app_origin(std::string_view uri) {
  if (!uri.starts_with(app_origin)) return false;
  const std::string_view rest = uri.substr(app_origin.size());
  return rest.empty() || rest.front() == '/';
}

std::string lower_scheme(std::string_view uri) {
  const auto colon = uri.find(':');
  std::string scheme(uri.substr(0, colon == std::string_view::npos ? 0 : colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme;
}

}  // namespace

bool allows_user_media(std::string_view page_uri, UserMediaAsk ask) {
  return ask.video && !ask.audio && !ask.display && on_app_origin(page_uri);
}

bool opens_outside(std::string_view uri) {
  const std::string scheme = lower_scheme(uri);
  return (scheme == "http" || scheme == "https") && uri.size() > scheme.size() + 3 &&
         uri.substr(scheme.size(), 3) == "://";
}

}  // namespace quillet::app
