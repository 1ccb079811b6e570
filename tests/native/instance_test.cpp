#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "app/instance_key.hpp"
#include "app/instance_lock.hpp"
#include "temp_folder.hpp"

namespace quillet::app {
namespace {

using testing_support::TempFolder;

struct IdCase {
  const char* what;
  std::string base;
  std::string folder;
};

void PrintTo(const IdCase& c, std::ostream* os) { *os << c.what; }

class InstanceIdTest : public testing::TestWithParam<IdCase> {};

TEST_P(InstanceIdTest, IsAValidBusNameAndApplicationId) {
  const auto& c = GetParam();
  const auto id = instance_application_id(c.base, c.folder);
  EXPECT_TRUE(g_dbus_is_name(id.c_str())) << id;
  EXPECT_FALSE(g_dbus_is_unique_name(id.c_str())) << id;
  EXPECT_TRUE(g_application_id_is_valid(id.c_str())) << id;
  EXPECT_LE(id.size(), 255U) << id;
  // Only the characters every bus-name reader accepts, and no element led by a digit.
  std::size_t element_start = 0;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const auto ch = static_cast<unsigned char>(id[i]);
    if (ch == '.') {
      element_start = i + 1;
      continue;
    }
    EXPECT_TRUE(std::isalnum(ch) || ch == '_') << id;
    if (i == element_start) {
      EXPECT_FALSE(std::isdigit(ch)) << id;
    }
  }
  EXPECT_EQ(id, instance_application_id(c.base, c.folder)) << "the same folder gives the same id";
}

INSTANTIATE_TEST_SUITE_P(
    Ids, InstanceIdTest,
    testing::Values(IdCase{"shipped id", "app.pellwick.quillet.desktop", "/home/judge/.local/share/app.pellwick.quillet.desktop"},
                    IdCase{"hyphens and a leading digit", "org.my-club.2nd.quillet", "/data"},
                    IdCase{"stray dots", ".app..quillet.", "/data"},
                    IdCase{"nothing usable", "", "/data"},
                    IdCase{"other characters", "app.ク.quillet desktop", "/データ/フォルダ"},
                    IdCase{"very long", std::string(200, 'a') + "." + std::string(200, 'b'), "/data"},
                    IdCase{"many elements", [] {
                             std::string base = "app";
                             for (int i = 0; i < 80; ++i) base += ".e" + std::to_string(i);
                             return base;
                           }(),
                           "/data"}));

TEST(InstanceId, KeepsTheBaseIdAndDiffersPerFolder) {
  const std::string base = "app.pellwick.quillet.desktop";
  std::set<std::string> ids;
  for (const char* folder : {"/home/a/.local/share/q", "/home/b/.local/share/q", "/home/a/.local/share/q/", "/tmp/q",
                             "/tmp/Q"}) {
    const auto id = instance_application_id(base, folder);
    EXPECT_EQ(id.rfind(base + ".", 0), 0U) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 5U);
}

TEST(InstanceId, OneDataFolderHasOneIdHoweverItIsReached) {
  const TempFolder temp;
  const auto folder = temp / "data";  // not there yet: resolving it makes it
  const auto id = instance_application_id("app.q", canonical_data_folder(folder).string());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  std::filesystem::create_directory_symlink(folder, temp / "link");
  for (const auto& other : {temp / "link", temp / "data/", temp / "data" / ".." / "data", temp / "link" / "."}) {
    EXPECT_EQ(instance_application_id("app.q", canonical_data_folder(other).string()), id) << other;
  }
  EXPECT_NE(instance_application_id("app.q", canonical_data_folder(temp / "other").string()), id);
}

TEST(InstanceLock, OneHolderAtATimeUntilItLetsGo) {
  const TempFolder temp;
  const auto folder = temp / "data";  // made by the lock
  auto first = InstanceLock::try_acquire(folder);
  ASSERT_TRUE(first.ok()) << first.error().message;
  ASSERT_TRUE(first->has_value());
  EXPECT_TRUE(std::filesystem::exists(folder / instance_lock_file_name));

  const auto second = InstanceLock::try_acquire(folder);
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_FALSE(second->has_value()) << "a second holder while the first holds it";

  // A moved lock is still held; only its end lets go.
  auto moved = std::move(**first);
  first->reset();
  EXPECT_FALSE(InstanceLock::try_acquire(folder)->has_value());
  { const auto gone = std::move(moved); }
  const auto third = InstanceLock::try_acquire(folder);
  ASSERT_TRUE(third.ok());
  EXPECT_TRUE(third->has_value()) << "free again once the holder has let go";
}

TEST(InstanceLock, AFolderThatCannotBeMadeIsAnError) {
  const TempFolder temp;
  testing_support::write_file(temp / "file", "not a folder");
  const auto lock = InstanceLock::try_acquire(temp / "file" / "data");
  ASSERT_FALSE(lock.ok());
  EXPECT_NE(lock.error().message.find("data"), std::string::npos) << lock.error().message;
}

}  // namespace
}  // namespace quillet::app
