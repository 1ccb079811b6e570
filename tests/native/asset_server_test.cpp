#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>

#include "app/build_settings.hpp"
#include "app/policy.hpp"
#include "assets/asset_server.hpp"
#include "assets/path_hash.hpp"
#include "assets/request_path.hpp"
#include "fixture_bundle.hpp"

namespace quillet::assets {
namespace {

std::string text_of(const AssetResponse& response) { return {response.body.begin(), response.body.end()}; }

NonceSource counting_nonces() {
  return [count = 0]() mutable { return "n" + std::to_string(++count); };
}

struct Resolution {
  const char* request;
  const char* resolved;
};

void PrintTo(const Resolution& c, std::ostream* os) { *os << c.request; }

class ResolutionTest : public testing::TestWithParam<Resolution> {};

TEST_P(ResolutionTest, ResolvesToTheFirstMatchingAsset) {
  const AssetBundle bundle(fixture_bundle());
  const BundleEntry* entry = resolve(bundle, GetParam().request);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->path, GetParam().resolved);
}

INSTANTIATE_TEST_SUITE_P(Requests, ResolutionTest,
                         testing::Values(Resolution{"/", "/index.html"}, Resolution{"", "/index.html"},
                                         Resolution{"/app", "/app.html"},
                                         Resolution{"/app?page=settings", "/app.html"},
                                         Resolution{"/app/", "/app.html"}, Resolution{"/app#top", "/app.html"},
                                         Resolution{"/download/ios", "/download/ios.html"},
                                         Resolution{"/docs", "/docs/index.html"},
                                         Resolution{"/docs/", "/docs/index.html"},
                                         Resolution{"/_app/immutable/chunks/CGqKjg9Y.js",
                                                    "/_app/immutable/chunks/CGqKjg9Y.js"},
                                         Resolution{"/index.html", "/index.html"},
                                         Resolution{"/no-such-page", "/404.html"},
                                         Resolution{"/no/such/deep/path/", "/404.html"},
                                         Resolution{"/../../etc/passwd", "/404.html"},
                                         Resolution{"/download/ios.html/index.html", "/404.html"}));

TEST(AssetServer, EntryPageCarriesPolicyWithGlobalThenPageHashes) {
  const AssetServer server(AssetBundle(fixture_bundle()), app::app_policy(app::build_settings()), counting_nonces());
  const auto response = server.respond("/");
  ASSERT_TRUE(response.ok()) << response.error().message;
  EXPECT_EQ(response->resolved_path, "/index.html");
  ASSERT_TRUE(response->content_security_policy.has_value());

  const auto policy = app::ContentSecurityPolicy::parse(*response->content_security_policy);
  const auto* script_src = policy.find("script-src");
  ASSERT_NE(script_src, nullptr);
  // Hashes worked out independently of the generator, from the fixture files.
  const std::vector<std::string> expected{
      "'self'",
      "'wasm-unsafe-eval'",
      "'sha256-ogmL2SsQv4uBbSS3VWsc6MSah50TBIkGXvEFHBfgQvY='",  // the one script asset
      "'sha256-U2lde38b1MwukIOJvR4M/IDb3L36K/fTSh1y1sZNRNc='",  // first inline script
      "'sha256-W09nNBAdLJeK/FTiYxVCuUTU9pxiQcudr51d+XhtEvA='",  // second, whitespace kept
  };
  EXPECT_EQ(script_src->sources, expected);

  const auto* style_src = policy.find("style-src");
  ASSERT_NE(style_src, nullptr);
  EXPECT_EQ(style_src->sources,
            (std::vector<std::string>{"'self'", "'unsafe-inline'", "'nonce-n1'", "'nonce-n2'"}));

  const std::string html = text_of(*response);
  EXPECT_NE(html.find(R"(<style nonce="n1">html)"), std::string::npos);
  EXPECT_NE(html.find(R"(<style nonce="n2">body)"), std::string::npos);
  EXPECT_EQ(html.find("__QUILLET_STYLE_NONCE__"), std::string::npos);
  // The directives keep their order; the other directives are untouched.
  EXPECT_EQ(policy.directives().front().name, "default-src");
  EXPECT_EQ(policy.directives().back().name, "frame-ancestors");
}

TEST(AssetServer, ScriptNoncesComeBeforeHashes) {
  const AssetServer server(AssetBundle(fixture_bundle()), app::app_policy(app::build_settings()), counting_nonces());
  const auto response = server.respond("/docs");
  ASSERT_TRUE(response.ok());
  const auto policy = app::ContentSecurityPolicy::parse(*response->content_security_policy);
  EXPECT_EQ(policy.find("script-src")->sources,
            (std::vector<std::string>{"'self'", "'wasm-unsafe-eval'", "'nonce-n1'", "'sha256-ogmL2SsQv4uBbSS3VWsc6MSah50TBIkGXvEFHBfgQvY='",
                                      "'sha256-LdlN6Pd7zZrPOHTRy8GDhODH46H4NxwQR2nBk1Buwf8='"}));
  EXPECT_NE(text_of(*response).find(R"(<script nonce="n1">docs())"), std::string::npos);
}

TEST(AssetServer, EveryResponseDrawsFreshNoncesThatMatchItsHeader) {
  const AssetServer server(AssetBundle(fixture_bundle()), app::app_policy(app::build_settings()), random_nonce);
  std::set<std::string> seen;
  const std::regex in_page(R"re(<style nonce="([^"]+)">)re");
  for (int round = 0; round < 3; ++round) {
    const auto response = server.respond("/app?page=timer");
    ASSERT_TRUE(response.ok());
    const auto first = server.respond("/");
    ASSERT_TRUE(first.ok());
    const std::string html = text_of(*first);
    const auto policy = app::ContentSecurityPolicy::parse(*first->content_security_policy);
    const auto& style_sources = policy.find("style-src")->sources;
    std::vector<std::string> header_nonces;
    std::copy_if(style_sources.begin(), style_sources.end(), std::back_inserter(header_nonces),
                 [](const std::string& s) { return s.starts_with("'nonce-"); });
    std::vector<std::string> page_nonces;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), in_page); it != std::sregex_iterator(); ++it) {
      page_nonces.push_back("'nonce-" + (*it)[1].str() + "'");
    }
    EXPECT_EQ(page_nonces, header_nonces);
    for (const auto& nonce : page_nonces) EXPECT_TRUE(seen.insert(nonce).second) << "repeated " << nonce;
  }
}

TEST(AssetServer, NonHtmlAssetsComeAsStoredWithoutPolicy) {
  const AssetServer server(AssetBundle(fixture_bundle()), app::app_policy(app::build_settings()), counting_nonces());
  const auto response = server.respond("/_app/immutable/chunks/CGqKjg9Y.js");
  ASSERT_TRUE(response.ok());
  EXPECT_EQ(text_of(*response), "export const answer = 42;\n");
  EXPECT_EQ(response->content_type, "text/javascript");
  EXPECT_FALSE(response->content_security_policy.has_value());
}

TEST(AssetServer, PageWithoutScriptsOrNoncesKeepsThePolicyAsConfigured) {
  const AssetServer server(AssetBundle(fixture_bundle()), app::app_policy(app::build_settings()), counting_nonces());
  const auto response = server.respond("/download/ios");
  ASSERT_TRUE(response.ok());
  // The fixture has one script asset, so its hash still joins script-src.
  const auto policy = app::ContentSecurityPolicy::parse(*response->content_security_policy);
  EXPECT_EQ(policy.find("style-src")->sources, (std::vector<std::string>{"'self'", "'unsafe-inline'"}));
}

// A bundle with one intact and one damaged asset: only the damaged one fails.
TEST(AssetServer, CorruptAssetFailsOnlyItsOwnRequest) {
  const auto& good = fixture_bundle();
  const AssetBundle good_bundle(good);
  const BundleEntry* index = good_bundle.find("/index.html");
  ASSERT_NE(index, nullptr);

  static const unsigned char garbage[] = {0xff, 0xee, 0xdd, 0xcc, 0x00, 0x11};
  std::vector<unsigned char> data(good.data + index->offset, good.data + index->offset + index->compressed_size);
  const auto garbage_offset = static_cast<std::uint32_t>(data.size());
  data.insert(data.end(), std::begin(garbage), std::end(garbage));

  const BundleEntry entries[] = {
      {fallback_page, 0, index->compressed_size, index->size, 0, 0},
      {"/broken.js", garbage_offset, sizeof garbage, 100, 0, 0},
  };
  std::vector<std::int32_t> slots(4, -1);
  for (std::int32_t i = 0; i < 2; ++i) {
    std::size_t slot = path_hash(entries[i].path) & 3;
    while (slots[slot] != -1) slot = (slot + 1) & 3;
    slots[slot] = i;
  }
  const BundleTable table{entries, slots, {}, {}, data.data()};
  const AssetServer server(AssetBundle(table), app::app_policy(app::build_settings()), counting_nonces());

  const auto broken = server.respond("/broken.js");
  ASSERT_FALSE(broken.ok());
  EXPECT_NE(broken.error().message.find("/broken.js"), std::string::npos);
  EXPECT_TRUE(server.respond("/").ok());
  EXPECT_TRUE(server.respond("/anything/else").ok());
}

}  // namespace
}  // namespace quillet::assets
