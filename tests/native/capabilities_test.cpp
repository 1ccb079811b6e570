#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bridge/capabilities.hpp"
#include "bridge/glob.hpp"

namespace quillet::bridge {
namespace {

struct AclCase {
  const char* key;
  const char* window;
  OriginKind origin;
  std::optional<std::string> refusal;  // nullopt: allowed
};

void PrintTo(const AclCase& c, std::ostream* os) { *os << c.key << " from " << c.window; }

class CapabilityTableTest : public testing::TestWithParam<AclCase> {};

TEST_P(CapabilityTableTest, AllowsOrRefusesWithTheExactMessage) {
  const auto& c = GetParam();
  const auto checked = CapabilityTable::app().check(c.key, CallSite{c.window, c.origin});
  if (!c.refusal) {
    EXPECT_TRUE(checked.ok()) << checked.error().message;
  } else {
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().message, *c.refusal);
  }
}

constexpr auto local = OriginKind::local;
constexpr auto remote = OriginKind::remote;

INSTANTIATE_TEST_SUITE_P(
    Calls, CapabilityTableTest,
    testing::Values(
        AclCase{"plugin:notification|notify", "main", local, std::nullopt},
        AclCase{"plugin:notification|is_permission_granted", "main", local, std::nullopt},
        AclCase{"plugin:opener|open_url", "main", local, std::nullopt},
        AclCase{"plugin:process|restart", "main", local, std::nullopt},
        AclCase{"plugin:updater|check", "main", local, std::nullopt},
        AclCase{"plugin:resources|close", "main", local, std::nullopt},
        AclCase{"plugin:window-state|filename", "main", local, std::nullopt},
        AclCase{"plugin:window|title", "main", local, std::nullopt},
        AclCase{"plugin:download|expect", "main", local, std::nullopt},
        AclCase{"plugin:download|saved_path", "main", local, std::nullopt},
        AclCase{"plugin:download|expect", "main", remote, "Command plugin:download|expect not allowed by ACL"},
        AclCase{"plugin:download|saved_path", "main", remote, "Command plugin:download|saved_path not allowed by ACL"},
        AclCase{"plugin:window|open_display", "main", local, std::nullopt},
        AclCase{"plugin:window|open_display", "main", remote, "Command plugin:window|open_display not allowed by ACL"},
        AclCase{"plugin:window|set_page_theme", "main", local, std::nullopt},
        AclCase{"plugin:window|set_page_theme", "main", remote, "Command plugin:window|set_page_theme not allowed by ACL"},
        AclCase{"plugin:window|set_page_theme", "display", local, "Command plugin:window|set_page_theme not allowed by ACL"},
        AclCase{"plugin:clock|sync_state", "main", remote, "Command plugin:clock|sync_state not allowed by ACL"},
        AclCase{"plugin:clock|sync_state", "display", local, "Command plugin:clock|sync_state not allowed by ACL"},
        AclCase{"plugin:data-folder|check_writable", "main", remote, "Command plugin:data-folder|check_writable not allowed by ACL"},
        AclCase{"plugin:data-folder|check_writable", "display", local, "Command plugin:data-folder|check_writable not allowed by ACL"},
        AclCase{"plugin:floor-share|start", "main", local, std::nullopt},
        AclCase{"plugin:floor-share|publish", "main", local, std::nullopt},
        AclCase{"plugin:floor-share|start", "main", remote, "Command plugin:floor-share|start not allowed by ACL"},
        AclCase{"plugin:floor-share|publish", "main", remote, "Command plugin:floor-share|publish not allowed by ACL"},
        AclCase{"plugin:floor-share|status", "display", local, "Command plugin:floor-share|status not allowed by ACL"},
        AclCase{"plugin:floor-share|publish", "display", local, "Command plugin:floor-share|publish not allowed by ACL"},
        // The hall display's window is granted nothing, not even the command that opened it.
        AclCase{"plugin:window|open_display", "display", local, "Command plugin:window|open_display not allowed by ACL"},
        AclCase{"plugin:notification|notify", "display", local, "Command plugin:notification|notify not allowed by ACL"},
        AclCase{"plugin:process|exit", "display", local, "Command plugin:process|exit not allowed by ACL"},
        AclCase{"plugin:notification|notify", "main", remote, "Command plugin:notification|notify not allowed by ACL"},
        AclCase{"plugin:notification|notify", "other", local, "Command plugin:notification|notify not allowed by ACL"},
        AclCase{"plugin:notification|notify", "", local, "Command plugin:notification|notify not allowed by ACL"},
        AclCase{"plugin:notification|notify", "main2", local, "Command plugin:notification|notify not allowed by ACL"},
        // Commands that change a window, and the opener's local-path command, are not granted.
        AclCase{"plugin:window|set_title", "main", local, "Command plugin:window|set_title not allowed by ACL"},
        AclCase{"plugin:opener|open_path", "main", local, "Command plugin:opener|open_path not allowed by ACL"},
        AclCase{"plugin:notification|nonexistent", "main", local,
                "Command plugin:notification|nonexistent not allowed by ACL"},
        AclCase{"plugin:shell|execute", "main", local, "plugin shell not found"},
        AclCase{"plugin:fs|read_file", "main", remote, "plugin fs not found"},
        AclCase{"notify", "main", local, "Command notify not found"},
        AclCase{"plugin:notification", "main", local, "Command plugin:notification not found"},
        AclCase{"plugin:|notify", "main", local, "Command plugin:|notify not found"},
        AclCase{"", "main", local, "Command  not found"}));

TEST(CapabilityTable, GrantsEveryDefaultCommandToTheMainWindowsOwnPagesOnly) {
  const auto grants = CapabilityTable::app().grants();
  // The default sets of the five plugins and the core, the download commands, the command that
  // opens the hall display, the venue check's two readings and the floor share's four commands.
  EXPECT_EQ(grants.size(), 130U);
  for (const auto& grant : grants) {
    EXPECT_EQ(grant.window_pattern, "main") << grant.command_key;
    EXPECT_EQ(grant.origin, OriginKind::local) << grant.command_key;
  }
}

struct ScopeCase {
  const char* url;
  bool allowed;
};

void PrintTo(const ScopeCase& c, std::ostream* os) { *os << c.url; }

class OpenerScopeTest : public testing::TestWithParam<ScopeCase> {};

TEST_P(OpenerScopeTest, AllowsOnlyWebMailAndPhoneAddresses) {
  EXPECT_EQ(CapabilityTable::app().scope_allows("opener", GetParam().url), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(Urls, OpenerScopeTest,
                         testing::Values(ScopeCase{"https://www.pokemon-card.com/rules/", true},
                                         ScopeCase{"http://example.com", true},
                                         ScopeCase{"mailto:judge@example.com?subject=x", true},
                                         ScopeCase{"tel:+81-3-0000-0000", true}, ScopeCase{"https://", true},
                                         ScopeCase{"file:///etc/passwd", false},
                                         ScopeCase{"javascript:alert(1)", false},
                                         ScopeCase{"data:text/html,hi", false}, ScopeCase{"/app", false},
                                         ScopeCase{"app", false}, ScopeCase{"", false},
                                         ScopeCase{"ftp://example.com", false},
                                         ScopeCase{"quillet://localhost/app", false},
                                         ScopeCase{"httpx://example.com", false},
                                         ScopeCase{" https://example.com", false},
                                         ScopeCase{"smb://host/share", false}));

TEST(CapabilityTable, NoOtherPluginHasAScope) {
  EXPECT_FALSE(CapabilityTable::app().scope_allows("notification", "https://example.com"));
  EXPECT_EQ(CapabilityTable::app().scope("process"), nullptr);
}

TEST(Glob, StarMatchesAnyRunIncludingNone) {
  EXPECT_TRUE(glob_match("main", "main"));
  EXPECT_FALSE(glob_match("main", "mainx"));
  EXPECT_TRUE(glob_match("*", ""));
  EXPECT_TRUE(glob_match("a*b*c", "abc"));
  EXPECT_TRUE(glob_match("a*b*c", "a--b--b--c"));
  EXPECT_FALSE(glob_match("a*b*c", "a--b--b--"));
  EXPECT_TRUE(glob_match("https://*", "https://x/y?z"));
  EXPECT_FALSE(glob_match("https://*", "http://x"));
}

}  // namespace
}  // namespace quillet::bridge
