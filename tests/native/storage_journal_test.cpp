#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "plugins/storage_journal/storage_journal.hpp"

namespace quillet::plugins::storage_journal {
namespace {

namespace fs = std::filesystem;
using Kind = Change::Kind;

Change set(std::string key, std::string value) { return {Kind::set, std::move(key), std::move(value)}; }
Change removal(std::string key) { return {Kind::remove, std::move(key), {}}; }
Change forgotten(std::string key) { return {Kind::forget, std::move(key), {}}; }

TEST(StorageJournal, ReadsBackWhatItWroteAndSkipsWhatAKillCutShort) {
  const std::vector<Change> written = {set("quillet:timer-state", "{\"round\":3}"), removal("quillet:ruling-draft"),
                                       forgotten("quillet:ruling-log"), set("鍵", "値\n\"引用\"")};
  std::string text;
  for (const auto& change : written) text += change_line(change);
  EXPECT_EQ(parse_journal(text), written);

  // A line cut short at the end, and lines no writer makes, are left out.
  const auto cut = text + change_line(set("quillet-theme", "dark")).substr(0, 12);
  EXPECT_EQ(parse_journal(cut), written);
  EXPECT_EQ(parse_journal("not json\n[1]\n{\"key\":1,\"value\":\"x\"}\n{\"key\":\"a\"}\n" + text), written);
}

TEST(StorageJournal, KeepsTheLastChangeOfEachKeyAndDropsForgottenOnes) {
  const std::vector<Change> changes = {set("a", "1"), set("b", "1"), set("a", "2"), removal("c"),
                                       set("log", "old"), forgotten("log"), set("b", "2")};
  EXPECT_EQ(latest_changes(changes), (std::vector<Change>{set("a", "2"), removal("c"), set("b", "2")}));
}

TEST(StorageJournal, TakesOnlyWellFormedChangesFromThePage) {
  struct Case {
    const char* args;
    const char* error;
  };
  for (const auto& [args, error] : {
           Case{R"({"value":"x"})", "a journal change needs a key"},
           Case{R"({"key":3,"value":"x"})", "a journal change needs a key"},
           Case{R"({"key":"a"})", "a journal change needs a value, or null for a removal"},
           Case{R"({"key":"a","value":{"x":1}})", "a stored value must be text"},
           Case{R"({"key":"a","forget":"yes","value":7})", "a stored value must be text"},
       }) {
    const auto change = change_from_args(nlohmann::json::parse(args));
    ASSERT_FALSE(change.ok()) << args;
    EXPECT_EQ(change.error().message, error) << args;
  }
  EXPECT_EQ(*change_from_args(nlohmann::json::parse(R"({"key":"a","value":null})")), removal("a"));
  EXPECT_EQ(*change_from_args(nlohmann::json::parse(R"({"key":"a","forget":true})")), forgotten("a"));
}

class JournalFile : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quillet-journal-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<Change> lines() const {
    std::ifstream in(dir_ / "data" / journal_file_name);
    std::ostringstream text;
    text << in.rdbuf();
    return parse_journal(text.str());
  }

  fs::path dir_;
};

TEST_F(JournalFile, AppendsEachChangeAndCompactsAtTheRunsFirstAndOnceItOutgrowsItself) {
  const auto path = dir_ / "data" / journal_file_name;
  Journal journal(path, 64);
  EXPECT_TRUE(journal.load().empty());

  ASSERT_TRUE(journal.record(set("draft", "a")).ok());
  ASSERT_TRUE(journal.record(set("draft", "ab")).ok());
  ASSERT_TRUE(journal.record(set("log", "[1]")).ok());
  EXPECT_EQ(lines(), (std::vector<Change>{set("draft", "a"), set("draft", "ab"), set("log", "[1]")}));

  // Past the slack the file starts again from the latest change of each key.
  ASSERT_TRUE(journal.record(forgotten("log")).ok());
  EXPECT_EQ(lines(), (std::vector<Change>{set("draft", "ab"), set("log", "[1]"), forgotten("log")}));
  ASSERT_TRUE(journal.record(set("draft", "abc")).ok());
  EXPECT_EQ(lines(), (std::vector<Change>{set("draft", "ab"), set("log", "[1]"), forgotten("log"), set("draft", "abc")}));
  EXPECT_EQ(journal.load(), (std::vector<Change>{set("draft", "abc")}));

  // A new run compacts at its first change.
  Journal next(path);
  ASSERT_TRUE(next.record(removal("draft")).ok());
  EXPECT_EQ(lines(), (std::vector<Change>{set("draft", "abc"), removal("draft")}));
  EXPECT_EQ(next.load(), (std::vector<Change>{removal("draft")}));
}

// Whatever write fails, the journal stops for the run and leaves nothing to play back: the
// previous run's values must never go back over what the store saved since.
TEST_F(JournalFile, AFailedWriteLeavesNothingToPlayBackAndEndsTheRun) {
  const auto path = dir_ / "data" / journal_file_name;
  auto temporary = path;
  temporary += ".tmp";
  struct Case {
    const char* name;
    bool first_change_goes_through;
    void (*break_it)(const fs::path& journal, const fs::path& temporary);
  };
  const Case cases[] = {
      // The run's first change rewrites the file through a temporary file it can't make.
      {"the rewrite at the run's first change", false,
       [](const fs::path&, const fs::path& beside) { fs::create_directories(beside / "taken"); }},
      // A later change can't be added to the file.
      {"an append", true,
       [](const fs::path& journal, const fs::path&) {
         fs::remove(journal);
         fs::create_directories(journal);
       }},
  };
  for (const auto& [name, first_change_goes_through, break_it] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(dir_);
    {
      Journal previous(path);
      ASSERT_TRUE(previous.record(set("quillet:ruling-log", "[old]")).ok());
    }
    Journal journal(path);
    if (first_change_goes_through) {
      ASSERT_TRUE(journal.record(set("quillet:timer-state", "{}")).ok());
    }
    break_it(path, temporary);

    EXPECT_FALSE(journal.record(set("quillet:ruling-log", "[new]")).ok());
    fs::remove_all(temporary);
    if (fs::is_directory(path)) fs::remove_all(path);
    // Nothing more is written this run, not even the marks of values it could not take.
    EXPECT_FALSE(journal.record(set("quillet:ruling-log", "[newer]")).ok());
    EXPECT_FALSE(journal.record(forgotten("quillet:ruling-log")).ok());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(Journal(path).load().empty());
  }
}

TEST(StorageJournal, ReplayScriptCarriesEveryTextAsAsciiWithItsRunToken) {
  const auto script = replay_script({set("k", "</script>\u2028\"x\"値"), removal("gone")}, "run-1");
  for (const char c : script) EXPECT_LT(static_cast<unsigned char>(c), 0x80U) << script;
  EXPECT_NE(script.find(R"(["k","</script>\u2028\"x\"\u5024"])"), std::string::npos) << script;
  EXPECT_NE(script.find(R"(["gone"])"), std::string::npos) << script;
  EXPECT_NE(script.find(R"("run-1")"), std::string::npos) << script;
}

}  // namespace
}  // namespace quillet::plugins::storage_journal
