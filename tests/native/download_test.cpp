#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/capabilities.hpp"
#include "bridge/router.hpp"
#include "plugins/download/download_file.hpp"
#include "plugins/download/download_plugin.hpp"

namespace quillet::plugins::download {
namespace {

namespace fs = std::filesystem;

struct NameCase {
  const char* suggested;
  const char* safe;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.suggested << '"'; }

class SafeNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(SafeNameTest, KeepsTheNameInsideTheFolder) { EXPECT_EQ(safe_file_name(GetParam().suggested), GetParam().safe); }

INSTANTIATE_TEST_SUITE_P(
    Names, SafeNameTest,
    testing::Values(NameCase{"quillet-rulings-20260906-1005.csv", "quillet-rulings-20260906-1005.csv"},
                    NameCase{"裁定記録.csv", "裁定記録.csv"},
                    NameCase{"../../.bashrc", "bashrc"},
                    NameCase{"/etc/passwd", "passwd"},
                    NameCase{"..\\..\\evil.csv", "evil.csv"},
                    NameCase{"dir/", "download"},
                    NameCase{".hidden", "hidden"},
                    NameCase{"..", "download"},
                    NameCase{"", "download"},
                    NameCase{"  report .csv  ", "report .csv"},
                    NameCase{"a\nb\tc\x7f.csv", "abc.csv"}));

TEST(SafeName, CutsLongNamesWithoutSplittingACharacter) {
  std::string name;
  for (int i = 0; i < 100; ++i) name += "卓";  // three bytes each
  const auto safe = safe_file_name(name);
  EXPECT_EQ(safe.size(), 198U);
  EXPECT_EQ(safe.substr(0, 3), "卓");
  EXPECT_EQ(safe.substr(safe.size() - 3), "卓");
}

TEST(NumberedName, PutsTheNumberBeforeTheExtension) {
  EXPECT_EQ(numbered_file_name("rulings.csv", 1), "rulings.csv");
  EXPECT_EQ(numbered_file_name("rulings.csv", 2), "rulings-2.csv");
  EXPECT_EQ(numbered_file_name("rulings", 3), "rulings-3");
  EXPECT_EQ(numbered_file_name("archive.tar.gz", 2), "archive.tar-2.gz");
}

class UniqueFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quillet-download-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
  static std::string read(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path folder_;
};

TEST_F(UniqueFileTest, NeverTouchesAnExistingFile) {
  write(folder_ / "rulings.csv", "first");
  write(folder_ / "rulings-2.csv", "second");
  const auto made = create_unique_file(folder_, "rulings.csv");
  ASSERT_TRUE(made.ok()) << made.error().message;
  EXPECT_EQ(*made, folder_ / "rulings-3.csv");
  EXPECT_EQ(read(folder_ / "rulings.csv"), "first");
  EXPECT_EQ(read(folder_ / "rulings-2.csv"), "second");
  EXPECT_TRUE(fs::is_regular_file(*made));
  EXPECT_EQ(fs::file_size(*made), 0U);
}

TEST_F(UniqueFileTest, DoesNotFollowALinkInTheWay) {
  write(folder_ / "target", "kept");
  fs::create_symlink(folder_ / "target", folder_ / "rulings.csv");
  const auto made = create_unique_file(folder_, "rulings.csv");
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(*made, folder_ / "rulings-2.csv");
  EXPECT_EQ(read(folder_ / "target"), "kept");
}

TEST_F(UniqueFileTest, StaysInTheFolderWhateverTheName) {
  const auto made = create_unique_file(folder_ / "sub", "../escape.csv");
  EXPECT_FALSE(made.ok());  // the folder does not exist: nothing is made elsewhere
  EXPECT_FALSE(fs::exists(folder_ / "escape.csv"));
  const auto inside = create_unique_file(folder_, "../escape.csv");
  ASSERT_TRUE(inside.ok());
  EXPECT_EQ(*inside, folder_ / "escape.csv");
}

// A ledger whose delays run only when the test says.
struct LedgerFixture {
  std::vector<std::function<void()>> delayed;
  DownloadLedger ledger{[this](unsigned, std::function<void()> run) { delayed.push_back(std::move(run)); }};
  std::vector<std::string> replies;
  DownloadLedger::Waiter waiter() {
    return [this](DownloadLedger::Outcome outcome) {
      replies.push_back(outcome ? *outcome : "error: " + outcome.error().message);
    };
  }
  void run_delays() {
    auto runs = std::move(delayed);
    for (auto& run : runs) run();
  }
};

TEST(DownloadLedger, SavesOnlyWhatThePageAnnouncedAndOnlyOnce) {
  LedgerFixture f;
  EXPECT_FALSE(f.ledger.claim("blob:quillet://localhost/never-announced"));
  f.ledger.expect("blob:a");
  EXPECT_TRUE(f.ledger.claim("blob:a"));
  EXPECT_FALSE(f.ledger.claim("blob:a"));
  f.ledger.wait("blob:unknown", f.waiter());
  EXPECT_EQ(f.replies, (std::vector<std::string>{"error: no download was announced from this address"}));
}

TEST(DownloadLedger, AnswersAWaitBeforeOrAfterTheDownloadEnds) {
  LedgerFixture f;
  f.ledger.expect("blob:a");
  f.ledger.expect("blob:b");
  f.ledger.wait("blob:a", f.waiter());
  ASSERT_TRUE(f.ledger.claim("blob:a"));
  ASSERT_TRUE(f.ledger.claim("blob:b"));
  f.ledger.ended("blob:b", std::string("/d/b.csv"));
  EXPECT_TRUE(f.replies.empty());
  f.ledger.ended("blob:a", std::string("/d/a.csv"));
  f.ledger.wait("blob:b", f.waiter());
  f.ledger.wait("blob:b", f.waiter());  // told once: the address is forgotten after
  f.run_delays();                       // both had started: the start limit changes nothing
  EXPECT_EQ(f.replies, (std::vector<std::string>{"/d/a.csv", "/d/b.csv",
                                                 "error: no download was announced from this address"}));
}

TEST(DownloadLedger, FailsTheWaitOfADownloadThatFailedOrNeverStarted) {
  LedgerFixture f;
  f.ledger.expect("blob:a");
  f.ledger.expect("blob:never");
  ASSERT_TRUE(f.ledger.claim("blob:a"));
  f.ledger.wait("blob:a", f.waiter());
  f.ledger.wait("blob:never", f.waiter());
  f.ledger.ended("blob:a", Error{"disk full"});
  f.run_delays();
  EXPECT_FALSE(f.ledger.claim("blob:never"));  // too late now
  EXPECT_EQ(f.replies, (std::vector<std::string>{"error: disk full", "error: the download did not start"}));
}

TEST(DownloadPlugin, AnnouncesAndReportsThePath) {
  LedgerFixture f;
  bridge::Router router(bridge::CapabilityTable::app());
  register_download_plugin(router, f.ledger);
  std::vector<std::string> results;
  const auto call = [&](const std::string& command, nlohmann::json args) {
    router.invoke({"plugin:download|" + command, std::move(args)}, {"main", bridge::OriginKind::local},
                  [&](bridge::CommandResult r) { results.push_back(r ? r->dump() : "error: " + r.error().message); });
  };
  call("expect", {{"url", "blob:x"}});
  ASSERT_TRUE(f.ledger.claim("blob:x"));
  f.ledger.ended("blob:x", std::string("/home/u/Downloads/r.csv"));
  call("saved_path", {{"url", "blob:x"}});
  call("saved_path", {{"url", 3}});
  call("expect", nlohmann::json::object());
  EXPECT_EQ(results, (std::vector<std::string>{"null", R"({"path":"/home/u/Downloads/r.csv"})",
                                               "error: a download address (url) is needed",
                                               "error: a download address (url) is needed"}));
}

}  // namespace
}  // namespace quillet::plugins::download
