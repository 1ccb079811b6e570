#include <gtest/gtest.h>

#include <string>

#include "plugins/updater/manifest.hpp"
#include "plugins/updater/version.hpp"

namespace quillet::plugins::updater {
namespace {

struct VersionCase {
  const char* a;
  const char* b;
  int expected;
};

TEST(UpdaterVersions, ComparePartByPartAsNumbers) {
  const VersionCase cases[] = {
      {"2026.10.0", "2026.9.6", 1},  // numeric, not text order
      {"2026.9.6", "2026.10.0", -1},
      {"2026.9", "2026.9.0", 0},  // a missing part is 0
      {"2026.9.6", "2026.9.6", 0},
      {"2026.9.7", "2026.9.6", 1},
      {"2027", "2026.99.99", 1},
      {"2026.9.x", "2026.9.0", 0},  // non-numeric parts count as 0
      {"2026.9.1a", "2026.9.0", 0},
      {"2026.9.6-beta", "2026.9.6", -1},  // "6-beta" is not a number
      {"", "0", 0},
      {"v2026.10.0", "2026.9.6", -1},  // a leading "v" makes the first part non-numeric
      {"2026..1", "2026.0.1", 0},
      {"18446744073709551615", "18446744073709551614", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_versions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  }
  EXPECT_TRUE(is_newer("2026.10.0", "2026.9.6"));
  EXPECT_FALSE(is_newer("2026.9.6", "2026.9.6"));
}

const std::string entry =
    R"({"url":"https://example.test/quillet.tar.gz","signature":"c2lnbmF0dXJl"})";

TEST(UpdaterManifest, ReadsTheTargetEntry) {
  const std::string body = R"({"version":"2026.10.0","notes":"Fixes","pub_date":"2026-10-01T09:00:00Z",)"
                           R"("platforms":{"darwin-x86_64":{"url":"https://x.test/a","signature":"b"},)"
                           R"("linux-x86_64":)" + entry + "}}";
  const auto release = parse_manifest(body, "linux-x86_64");
  ASSERT_TRUE(release.ok()) << release.error().message;
  EXPECT_EQ(release->version, "2026.10.0");
  EXPECT_EQ(release->notes, "Fixes");
  EXPECT_EQ(release->date, "2026-10-01T09:00:00Z");
  EXPECT_EQ(release->url, "https://example.test/quillet.tar.gz");
  EXPECT_EQ(release->signature, "c2lnbmF0dXJl");
  EXPECT_EQ(release->raw.at("version"), "2026.10.0");
  const auto other_platform = parse_manifest(body, "darwin-x86_64");
  ASSERT_TRUE(other_platform.ok()) << other_platform.error().message;
  EXPECT_EQ(other_platform->url, "https://x.test/a");
}

TEST(UpdaterManifest, TopLevelEntryWithoutPlatformsAndOptionalMembers) {
  const auto release = parse_manifest(R"({"version":"2026.10.0",)" + entry.substr(1), "linux-x86_64");
  ASSERT_TRUE(release.ok()) << release.error().message;
  EXPECT_EQ(release->url, "https://example.test/quillet.tar.gz");
  EXPECT_EQ(release->notes, "");
  EXPECT_EQ(release->date, "");
}

struct ErrorCase {
  std::string body;
  std::string message;
};

TEST(UpdaterManifest, MalformedManifestsGiveTheirMessages) {
  const std::string v = R"("version":"2026.10.0")";
  const ErrorCase cases[] = {
      {"", "the updater response is not JSON"},
      {"<html>busy</html>", "the updater response is not JSON"},
      {R"({"version":"2026.10.0")", "the updater response is not JSON"},
      {"[1,2]", "the updater response is not a JSON object"},
      {"null", "the updater response is not a JSON object"},
      {"{" + entry.substr(1), "the `version` field was not set on the updater response"},
      {R"({"version":2026,)" + entry.substr(1), "the `version` field of the updater response is not a string"},
      {R"({"version":"",)" + entry.substr(1), "the `version` field of the updater response is empty"},
      {"{" + v + R"(,"notes":["a"],)" + entry.substr(1), "the `notes` field of the updater response is not a string"},
      {"{" + v + R"(,"pub_date":"yesterday",)" + entry.substr(1),
       "the `pub_date` field of the updater response is not a valid date-time: yesterday"},
      {"{" + v + R"(,"pub_date":"2026-13-01T00:00:00Z",)" + entry.substr(1),
       "the `pub_date` field of the updater response is not a valid date-time: 2026-13-01T00:00:00Z"},
      {"{" + v + R"(,"platforms":{"darwin-x86_64":)" + entry + "}}",
       "the platform `linux-x86_64` was not found in the response `platforms` object"},
      {"{" + v + R"(,"platforms":[])" + "}", "the `platforms` field of the updater response is not an object"},
      {"{" + v + R"(,"platforms":{"linux-x86_64":"x"}})", "the platform `linux-x86_64` entry is not an object"},
      {"{" + v + R"(,"platforms":{"linux-x86_64":{"url":"https://x.test/a"}}})",
       "the `signature` field was not set on the updater response"},
      {"{" + v + R"(,"platforms":{"linux-x86_64":{"signature":"abc"}}})",
       "the `url` field was not set on the updater response"},
      {"{" + v + R"(,"platforms":{"linux-x86_64":{"signature":"abc","url":7}}})",
       "the `url` field of the updater response is not a string"},
      {"{" + v + R"(,"platforms":{"linux-x86_64":{"signature":"abc","url":"http://x.test/a"}}})",
       "the `url` field of the updater response is not a secure web address: http://x.test/a"},
      {"{" + v + R"(,"platforms":{"linux-x86_64":{"signature":"abc","url":"file:///etc/passwd"}}})",
       "the `url` field of the updater response is not a secure web address: file:///etc/passwd"},
      {std::string(max_manifest_bytes + 1, ' '), "the updater response is larger than 256 KiB"},
  };
  for (const auto& c : cases) {
    const auto release = parse_manifest(c.body, "linux-x86_64");
    ASSERT_FALSE(release.ok()) << c.body;
    EXPECT_EQ(release.error().message, c.message) << c.body.substr(0, 200);
  }
}

TEST(UpdaterManifest, DateTimes) {
  for (const char* good : {"2026-10-01T09:00:00Z", "2026-10-01T09:00:00.123Z", "2026-10-01T09:00:00+09:00",
                           "2026-10-01t09:00:00z", "2026-10-01T23:59:60-01:30"}) {
    EXPECT_TRUE(is_rfc3339_date_time(good)) << good;
  }
  for (const char* bad : {"", "2026-10-01", "2026-10-01T09:00:00", "2026-10-01T24:00:00Z", "2026-00-01T09:00:00Z",
                          "2026-10-01T09:00:00.Z", "2026-10-01T09:00:00+0900", "26-10-01T09:00:00Z",
                          "2026-10-01T09:00:00Zjunk"}) {
    EXPECT_FALSE(is_rfc3339_date_time(bad)) << bad;
  }
}

}  // namespace
}  // namespace quillet::plugins::updater
