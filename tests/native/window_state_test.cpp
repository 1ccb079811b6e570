#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "plugins/window_state/window_state.hpp"

namespace quillet::plugins::window_state {
namespace {

namespace fs = std::filesystem;

struct ParseCase {
  const char* what;
  const char* text;
  bool parses;
  bool has_main;
  bool has_size;
  bool has_position;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.what; }

class ParseStateTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseStateTest, ReadsWhatIsThere) {
  const auto& c = GetParam();
  const auto file = parse_state_file(c.text);
  ASSERT_EQ(file.ok(), c.parses) << c.what;
  if (!file.ok()) return;
  const auto main = file->find("main");
  ASSERT_EQ(main != file->end(), c.has_main) << c.what;
  if (main == file->end()) return;
  EXPECT_EQ(main->second.has_size, c.has_size) << c.what;
  EXPECT_EQ(main->second.has_position, c.has_position) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ParseStateTest,
    testing::Values(
        ParseCase{"empty", "", false, false, false, false},
        ParseCase{"corrupt", "{\"main\": {\"width\": 12", false, false, false, false},
        ParseCase{"not an object", "[1, 2]", false, false, false, false},
        ParseCase{"null", "null", false, false, false, false},
        ParseCase{"no main window", "{\"other\": {\"width\": 100, \"height\": 100}}", true, false, false, false},
        ParseCase{"main not an object", "{\"main\": 3}", true, false, false, false},
        ParseCase{"complete",
                  R"({"main":{"width":1000,"height":700,"x":10,"y":20,"prev_x":10,"prev_y":20,"maximized":false,)"
                  R"("visible":true,"decorated":true,"fullscreen":false}})",
                  true, true, true, true},
        ParseCase{"width only", R"({"main":{"width":1000}})", true, true, false, false},
        ParseCase{"size as text", R"({"main":{"width":"1000","height":"700","x":1,"y":2}})", true, true, false, true},
        ParseCase{"zero size", R"({"main":{"width":0,"height":700}})", true, true, false, false},
        ParseCase{"negative size", R"({"main":{"width":-5,"height":700}})", true, true, false, false},
        ParseCase{"absurd size", R"({"main":{"width":1e300,"height":700}})", true, true, false, false},
        ParseCase{"position from prev only", R"({"main":{"prev_x":5,"prev_y":6}})", true, true, false, true},
        ParseCase{"negative position is a real place", R"({"main":{"x":-1200,"y":0}})", true, true, false, true}));

TEST(WindowState, FlagsOfTheWrongTypeKeepTheirDefaults) {
  const auto file = parse_state_file(R"({"main":{"maximized":"yes","visible":0,"decorated":null,"fullscreen":true}})");
  ASSERT_TRUE(file.ok());
  const auto& state = file->at("main");
  EXPECT_FALSE(state.maximized);
  EXPECT_TRUE(state.visible);
  EXPECT_TRUE(state.decorated);
  EXPECT_TRUE(state.fullscreen);
}

TEST(WindowState, SerializesAllTenMembersAndReadsThemBack) {
  WindowState state{.width = 1111, .height = 777, .x = 40, .y = 50, .prev_x = 40, .prev_y = 50,
                    .maximized = true, .visible = true, .decorated = false, .fullscreen = false,
                    .has_size = true, .has_position = true};
  const StateFile file{{"main", state}};
  const std::string text = serialize_state_file(file);

  const auto document = nlohmann::json::parse(text);
  std::vector<std::string> members;
  for (const auto& [key, value] : document.at("main").items()) members.push_back(key);
  std::sort(members.begin(), members.end());
  EXPECT_EQ(members, (std::vector<std::string>{"decorated", "fullscreen", "height", "maximized", "prev_x", "prev_y",
                                               "visible", "width", "x", "y"}));

  const auto back = parse_state_file(text);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->at("main"), state);
}

// Found by fuzzing: a window whose position was never known came back placed at (0, 0).
TEST(WindowState, WhatWasReadIsWrittenBackUnchanged) {
  for (const char* text : {R"({"main":{"width":1280,"heighe":true,"decorlated":true}})",
                           R"({"main":{"x":10,"y":20}})", R"({"main":{"width":900,"height":600}})",
                           R"({"main":{"prev_x":-5,"prev_y":6,"fullscreen":true}})", R"({"main":{}})"}) {
    const auto first = parse_state_file(text);
    ASSERT_TRUE(first.ok()) << text;
    const auto again = parse_state_file(serialize_state_file(*first));
    ASSERT_TRUE(again.ok()) << text;
    EXPECT_EQ(*again, *first) << text;
  }
}

class StateFileOnDisk : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("quillet-window-state-" + std::to_string(::getpid()) + "-" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(StateFileOnDisk, MissingFileIsEmptyAndSavingCreatesTheFolder) {
  const fs::path file = dir_ / "nested" / ".window-state.json";
  const auto loaded = load_state_file(file);
  ASSERT_TRUE(loaded.ok());
  EXPECT_TRUE(loaded->empty());

  StateFile states{{"main", WindowState{.width = 900, .height = 600, .has_size = true}}};
  ASSERT_TRUE(save_state_file(file, states).ok());
  const auto reloaded = load_state_file(file);
  ASSERT_TRUE(reloaded.ok());
  EXPECT_EQ(reloaded->at("main").width, 900);
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST_F(StateFileOnDisk, CorruptFileIsAnErrorAndIsReplacedBySaving) {
  fs::create_directories(dir_);
  const fs::path file = dir_ / ".window-state.json";
  std::ofstream(file) << "\x01\x02 not json";
  EXPECT_FALSE(load_state_file(file).ok());
  ASSERT_TRUE(save_state_file(file, {{"main", WindowState{}}}).ok());
  EXPECT_TRUE(load_state_file(file).ok());
}

}  // namespace
}  // namespace quillet::plugins::window_state
