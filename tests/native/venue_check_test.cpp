#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "bridge/capabilities.hpp"
#include "bridge/router.hpp"
#include "plugins/clock/clock_plugin.hpp"
#include "plugins/data_folder/data_folder_plugin.hpp"
#include "temp_folder.hpp"

namespace quillet::plugins {
namespace {

using nlohmann::json;

bridge::CommandResult call(const bridge::Router& router, const std::string& key) {
  std::optional<bridge::CommandResult> result;
  router.invoke({key, json::object()}, {"main", bridge::OriginKind::local},
                [&](bridge::CommandResult r) { result.emplace(std::move(r)); });
  return result.value_or(Error{"no reply"});
}

struct FixedClock final : clock::ClockSyncSource {
  clock::SyncState state;
  explicit FixedClock(clock::SyncState s) : state(s) {}
  void read(std::function<void(clock::SyncState)> done) override { done(state); }
};

struct SyncCase {
  clock::SyncState state;
  json answer;
};

class ClockSyncTest : public testing::TestWithParam<SyncCase> {};

TEST_P(ClockSyncTest, AnswersTheSystemsFlagOrNullWhenUnknown) {
  bridge::Router router(bridge::CapabilityTable::app());
  FixedClock source(GetParam().state);
  clock::register_clock_plugin(router, source);
  const auto answer = call(router, "plugin:clock|sync_state");
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(*answer, GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(States, ClockSyncTest,
                         testing::Values(SyncCase{clock::SyncState::synchronized, {{"synchronized", true}}},
                                         SyncCase{clock::SyncState::not_synchronized, {{"synchronized", false}}},
                                         SyncCase{clock::SyncState::unknown, {{"synchronized", nullptr}}}));

class DataFolderTest : public testing::Test {
 protected:
  testing_support::TempFolder temp;

  json check(const std::filesystem::path& folder) {
    bridge::Router router(bridge::CapabilityTable::app());
    data_folder::register_data_folder_plugin(router, folder);
    const auto answer = call(router, "plugin:data-folder|check_writable");
    EXPECT_TRUE(answer);
    return answer ? *answer : json();
  }
};

TEST_F(DataFolderTest, AWritableFolderPassesAndKeepsNothingOfTheCheck) {
  std::ofstream(temp.path() / "kept.txt") << "the user's";
  EXPECT_EQ(check(temp.path()), (json{{"writable", true}, {"message", nullptr}}));
  EXPECT_FALSE(std::filesystem::exists(temp.path() / data_folder::probe_file_name));
  EXPECT_TRUE(std::filesystem::exists(temp.path() / "kept.txt"));
  // A folder not made yet is made, as the program makes it at its first start.
  EXPECT_EQ(check(temp.path() / "new" / "folder")["writable"], true);
}

TEST_F(DataFolderTest, AFolderThatCannotTakeTheFileFailsWithAMessage) {
  // Permissions do not stop root, who runs the tests in CI: a file where the folder should be does.
  std::ofstream(temp.path() / "taken") << "a file";
  const auto taken = check(temp.path() / "taken");
  EXPECT_EQ(taken["writable"], false);
  EXPECT_NE(taken["message"].get<std::string>().find("data folder"), std::string::npos) << taken.dump();

  // The check's own name taken by a folder: refused, and the folder is left as it was.
  std::filesystem::create_directories(temp.path() / "blocked" / data_folder::probe_file_name / "inside");
  EXPECT_EQ(check(temp.path() / "blocked")["writable"], false);
  EXPECT_TRUE(std::filesystem::exists(temp.path() / "blocked" / data_folder::probe_file_name / "inside"));
}

}  // namespace
}  // namespace quillet::plugins
