#include <gtest/gtest.h>

#include "app/policy.hpp"
#include "app/build_settings.hpp"

namespace quillet::app {
namespace {

TEST(Policy, AppPolicyHasItsDirectivesInOrder) {
  const auto& settings = build_settings();
  const auto policy = app_policy(settings);
  std::vector<std::string> names;
  for (const auto& directive : policy.directives()) names.push_back(directive.name);
  EXPECT_EQ(names, (std::vector<std::string>{"default-src", "script-src", "style-src", "img-src", "font-src",
                                             "connect-src", "frame-src", "media-src", "worker-src", "manifest-src",
                                             "frame-ancestors"}));
  const auto& connect = policy.find("connect-src")->sources;
  EXPECT_NE(std::find(connect.begin(), connect.end(), std::string(settings.product_site_origin)), connect.end());
  // Frames come from the card-database site and nowhere else.
  EXPECT_EQ(policy.find("frame-src")->sources, (std::vector<std::string>{std::string(settings.card_database_origin)}));
  // WebAssembly may compile (the QR decoder); eval and inline scripts stay blocked.
  const auto& script = policy.find("script-src")->sources;
  EXPECT_EQ(script, (std::vector<std::string>{"'self'", "'wasm-unsafe-eval'"}));
  EXPECT_EQ(policy.find("default-src")->sources, (std::vector<std::string>{"'self'"}));
  EXPECT_EQ(policy.find("frame-ancestors")->sources, (std::vector<std::string>{"'none'"}));
}

TEST(Policy, ParseAndJoinRoundTrip) {
  const std::string text = "default-src 'self'; script-src 'self' 'sha256-x'; frame-ancestors 'none'";
  EXPECT_EQ(ContentSecurityPolicy::parse(text).to_header(), text);
  EXPECT_EQ(ContentSecurityPolicy::parse("  a  b ;; ;c\t d  ").to_header(), "a b; c d");
  EXPECT_TRUE(ContentSecurityPolicy::parse("").directives().empty());
}

TEST(Policy, EnsureSourceAddsOnceAndCreatesMissingDirectives) {
  auto policy = ContentSecurityPolicy::parse("script-src 'unsafe-eval'; style-src 'self'");
  policy.ensure_source("script-src", "'self'");
  policy.ensure_source("script-src", "'self'");
  policy.ensure_source("style-src", "'self'");
  policy.ensure_source("worker-src", "'self'");
  EXPECT_EQ(policy.to_header(), "script-src 'unsafe-eval' 'self'; style-src 'self'; worker-src 'self'");
}

}  // namespace
}  // namespace quillet::app
