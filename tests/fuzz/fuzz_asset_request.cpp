// Any request path the web view can send: it resolves to an asset of the bundle, and pages come
// with a policy.
#include "app/build_settings.hpp"
#include "app/policy.hpp"
#include "assets/asset_server.hpp"
#include "fixture_bundle.hpp"
#include "fuzz_input.hpp"

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const assets::AssetBundle bundle(assets::fixture_bundle());
  static const assets::AssetServer server(bundle, app::app_policy(app::build_settings()),
                                          [count = 0]() mutable { return "n" + std::to_string(++count); });
  const auto response = server.respond(fuzz::as_text(data, size));
  if (!response.ok()) fuzz::broken("a request to an intact bundle failed");
  if (bundle.find(response->resolved_path) == nullptr) fuzz::broken("resolved to a path outside the bundle");
  const bool page = response->resolved_path.ends_with(".html");
  if (page != response->content_security_policy.has_value()) fuzz::broken("policy on a non-page or none on a page");
  return 0;
}
