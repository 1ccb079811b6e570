#include <gtest/gtest.h>

#include <string>

#include "app/page_requests.hpp"

namespace quillet::app {
namespace {

struct MediaCase {
  std::string page;
  UserMediaAsk ask;
  bool allowed;
};

TEST(PageRequests, OnlyTheAppPageGetsTheCameraAndNothingElse) {
  const MediaCase cases[] = {
      {"quillet://localhost/app?page=matching", {.video = true}, true},
      {"quillet://localhost", {.video = true}, true},
      {"quillet://localhost/app", {.video = true, .audio = true}, false},
      {"quillet://localhost/app", {.audio = true}, false},
      {"quillet://localhost/app", {.video = true, .display = true}, false},
      {"quillet://localhost/app", {}, false},
      {"quillet://localhost.evil.example/app", {.video = true}, false},
      {"quillet://localhostx/app", {.video = true}, false},
      {"https://www.pokemon-card.com/", {.video = true}, false},
      {"http://127.0.0.1:47124/", {.video = true}, false},
      {"about:blank", {.video = true}, false},
      {"", {.video = true}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(allows_user_media(c.page, c.ask), c.allowed) << c.page << " video=" << c.ask.video
                                                           << " audio=" << c.ask.audio;
  }
}

TEST(PageRequests, NewWindowsLeaveForWebAddressesOnly) {
  const std::pair<std::string, bool> cases[] = {
      {"https://www.pokemon-card.com/card/123", true},
      {"http://127.0.0.1:47124/popup", true},
      {"HTTPS://EXAMPLE.COM/", true},
      {"https:", false},
      {"https//example.com", false},
      {"mailto:someone@example.com", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"quillet://localhost/app", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& [uri, outside] : cases) EXPECT_EQ(opens_outside(uri), outside) << uri;
}

}  // namespace
}  // namespace quillet::app
