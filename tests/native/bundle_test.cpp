#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "assets/bundle.hpp"
#include "fixture_bundle.hpp"

namespace quillet::assets {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of the UI build comes back byte for byte, fonts and scripts included.
TEST(AppBundle, EveryBuiltFileDecompressesToItsOriginalBytes) {
  const AssetBundle bundle(app_bundle());
  const fs::path root = QUILLET_UI_BUILD_DIR;
  std::size_t files = 0;
  bool saw_font = false;
  bool saw_script = false;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    const std::string path = "/" + fs::relative(item.path(), root).generic_string();
    const auto stored = bundle.get(path);
    ASSERT_TRUE(stored.ok()) << path << ": " << stored.error().message;
    EXPECT_EQ(*stored, read_bytes(item.path())) << path;
    saw_font = saw_font || path.ends_with(".woff2");
    saw_script = saw_script || path.ends_with(".js");
    ++files;
  }
  EXPECT_EQ(files, bundle.entries().size());
  EXPECT_TRUE(saw_font);
  EXPECT_TRUE(saw_script);
}

TEST(AppBundle, EntryPagesHaveTheThemeAndStartUpScriptHashes) {
  const AssetBundle bundle(app_bundle());
  std::size_t scripts = 0;
  for (const auto& entry : bundle.entries()) scripts += entry.path.ends_with(".js") ? 1U : 0U;
  // Every page has the early theme script, the one that links the text faces' sheet in a plain
  // browser, and the UI's start; the app's page also has the script
  // that asks for the digits' faces and those that show the onboarding's still on a first start
  // and a returning user's frame and timer before the UI's script runs; the landing page opens with the script
  // that sends a native host to the app, and carries its structured data.
  const struct {
    const char* page;
    std::size_t inline_scripts;
    std::size_t theme_script;
  } pages[] = {{"/index.html", 5, 1}, {"/app.html", 6, 0}, {"/404.html", 3, 0}};
  for (const auto& [page, inline_scripts, theme_script] : pages) {
    const auto hashes = bundle.script_hashes(page);
    ASSERT_EQ(hashes.size(), scripts + inline_scripts) << page;
    // The early theme script is the same in every page, so its hash is too.
    EXPECT_EQ(hashes[scripts + theme_script], bundle.script_hashes("/app.html")[scripts]) << page;
  }
}

TEST(FixtureBundle, FindsExactPathsOnly) {
  const AssetBundle bundle(fixture_bundle());
  for (const auto& entry : bundle.entries()) EXPECT_EQ(bundle.find(entry.path), &entry);
  for (const char* absent : {"", "/", "index.html", "/INDEX.HTML", "/index.htm", "/app", "/download"}) {
    EXPECT_EQ(bundle.find(absent), nullptr) << absent;
  }
  EXPECT_FALSE(bundle.get("/missing.js").ok());
}

TEST(FixtureBundle, ScriptHashesOnlyForPages) {
  const AssetBundle bundle(fixture_bundle());
  EXPECT_TRUE(bundle.script_hashes("/_app/immutable/chunks/CGqKjg9Y.js").empty());
  EXPECT_TRUE(bundle.script_hashes("/nope.html").empty());
  EXPECT_EQ(bundle.script_hashes("/app.html"),
            (std::vector<std::string_view>{"'sha256-ogmL2SsQv4uBbSS3VWsc6MSah50TBIkGXvEFHBfgQvY='",
                                           "'sha256-j9Y+u0stuU46SyelTtX/WM46/9m/UsaDinQ99pOB3lw='"}));
}

}  // namespace
}  // namespace quillet::assets
