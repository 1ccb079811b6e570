#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/capabilities.hpp"
#include "bridge/router.hpp"
#include "plugins/floor_share/connection_table.hpp"
#include "plugins/floor_share/floor_routes.hpp"
#include "plugins/floor_share/floor_share_plugin.hpp"
#include "plugins/floor_share/floor_snapshot.hpp"
#include "plugins/floor_share/shareable_addresses.hpp"
#include "plugins/floor_share/share_token.hpp"

namespace quillet::plugins::floor_share {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// --- The token ---

TEST(ShareToken, Is128RandomBitsAsLowercaseHex) {
  const auto token = ShareToken::generate();
  ASSERT_EQ(token.text().size(), 32U);
  EXPECT_EQ(token.text().find_first_not_of("0123456789abcdef"), std::string::npos) << token.text();
  EXPECT_NE(ShareToken::generate().text(), token.text());
}

TEST(ShareToken, AcceptsOnlyItsOwnText) {
  const auto token = ShareToken::generate();
  const auto old = ShareToken::generate();
  std::string one_digit_off = token.text();
  one_digit_off[31] = one_digit_off[31] == '0' ? '1' : '0';
  std::string upper = token.text();
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  EXPECT_TRUE(token.accepts(token.text()));
  for (const auto& refused : {one_digit_off, old.text(), std::string(), token.text().substr(0, 31), token.text() + "0",
                              token.text() + token.text(), upper == token.text() ? std::string("x") : upper}) {
    EXPECT_FALSE(token.accepts(refused)) << '"' << refused << '"';
  }
}

// --- Routes ---

struct RouteCase {
  const char* name;
  RequestHead head;
  Route expected;
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

const ShareToken& session_token() {
  static const ShareToken token = ShareToken::generate();
  return token;
}
const std::string right_query = "t=" + session_token().text();
const std::string old_query = "t=" + ShareToken::generate().text();
const std::string second_key_query = "v=2&t=" + session_token().text();
const std::string longer_query = right_query + "0";
const std::string prefixed_key_query = "tt=" + session_token().text();

RequestHead get(std::string_view path, std::string_view query = {}) { return {"GET", path, query, 200, false}; }
RequestHead with_method(RequestHead head, std::string_view method) {
  head.method = method;
  return head;
}

class FloorRoutes : public testing::TestWithParam<RouteCase> {};

TEST_P(FloorRoutes, ServeOrRefuse) {
  const auto& c = GetParam();
  const auto route = route_request(c.head, session_token(), FloorLimits{});
  EXPECT_EQ(route.status, c.expected.status);
  EXPECT_EQ(route.resource, c.expected.resource);
  EXPECT_EQ(route.close_connection, c.expected.close_connection);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, FloorRoutes,
    testing::Values(
        // The page and its assets need no token: the token is in the address's fragment.
        RouteCase{"page", get("/floor"), {200, Resource::page, false}},
        RouteCase{"page by HEAD", with_method(get("/floor"), "HEAD"), {200, Resource::page, false}},
        RouteCase{"script", get("/_app/immutable/bundle.js"), {200, Resource::asset, false}},
        RouteCase{"icon", get("/icons/quillet-mark.svg"), {200, Resource::asset, false}},
        RouteCase{"snapshot", get(snapshot_path, right_query), {200, Resource::snapshot, false}},
        RouteCase{"snapshot, token second", get(snapshot_path, second_key_query), {200, Resource::snapshot, false}},
        RouteCase{"live", get(live_path, right_query), {200, Resource::live, false}},
        RouteCase{"live by HEAD", with_method(get(live_path, right_query), "HEAD"), {200, Resource::live, false}},
        // The round's data only with the session's token.
        RouteCase{"snapshot without token", get(snapshot_path), {403, Resource::none, false}},
        RouteCase{"snapshot, empty token", get(snapshot_path, "t="), {403, Resource::none, false}},
        RouteCase{"snapshot, old token", get(snapshot_path, old_query), {403, Resource::none, false}},
        RouteCase{"snapshot, longer token", get(snapshot_path, longer_query), {403, Resource::none, false}},
        RouteCase{"snapshot, other key", get(snapshot_path, prefixed_key_query), {403, Resource::none, false}},
        RouteCase{"live, old token", get(live_path, old_query), {403, Resource::none, false}},
        RouteCase{"live without token", get(live_path), {403, Resource::none, false}},
        // Nothing else of the bundle, and nothing else at all.
        RouteCase{"root", get("/"), {404, Resource::none, false}},
        RouteCase{"the app", get("/app"), {404, Resource::none, false}},
        RouteCase{"page file name", get("/floor.html"), {404, Resource::none, false}},
        RouteCase{"page with slash", get("/floor/"), {404, Resource::none, false}},
        RouteCase{"bare asset folder", get("/_app/"), {404, Resource::none, false}},
        RouteCase{"other floor path", get("/floor/other", right_query), {404, Resource::none, false}},
        RouteCase{"empty path", get(""), {404, Resource::none, false}},
        // GET and HEAD only; no body; a bounded head.
        RouteCase{"POST", with_method(get("/floor"), "POST"), {405, Resource::none, false}},
        RouteCase{"PUT with token", with_method(get(live_path, right_query), "PUT"), {405, Resource::none, false}},
        RouteCase{"OPTIONS", with_method(get("/floor"), "OPTIONS"), {405, Resource::none, false}},
        RouteCase{"lowercase get", with_method(get("/floor"), "get"), {405, Resource::none, false}},
        RouteCase{"GET with a body", {"GET", "/floor", "", 200, true}, {413, Resource::none, true}},
        RouteCase{"POST with a body", {"POST", "/floor", "", 200, true}, {413, Resource::none, true}},
        RouteCase{"head at the limit", {"GET", "/floor", "", 8192, false}, {200, Resource::page, false}},
        RouteCase{"head over the limit", {"GET", "/floor", "", 8193, false}, {431, Resource::none, true}},
        RouteCase{"head over the limit, with token",
                  {"GET", live_path, right_query, 9000, false},
                  {431, Resource::none, true}}));

// --- Connection limits, on a clock the test moves ---

class ConnectionLimits : public testing::Test {
 protected:
  static FloorLimits small_limits() {
    FloorLimits limits;
    limits.max_connections = 3;
    limits.max_live = 2;
    limits.max_queued_bytes = 100;
    limits.request_timeout = 10s;
    limits.stall_timeout = 15s;
    return limits;
  }
  TimePoint at(std::chrono::milliseconds offset) const { return start + offset; }

  TimePoint start{};
  ConnectionTable table{small_limits()};
};

TEST_F(ConnectionLimits, AtTheCapTheLongestWaitingConnectionMakesRoom) {
  ASSERT_TRUE(table.admit(1, at(0s)).admitted);
  ASSERT_TRUE(table.admit(2, at(1s)).admitted);
  ASSERT_TRUE(table.admit(3, at(2s)).admitted);
  table.respond(1, at(3s));  // busy: never evicted

  const auto fourth = table.admit(4, at(4s));
  EXPECT_TRUE(fourth.admitted);
  EXPECT_EQ(fourth.evicted, std::optional<ConnectionId>(2));
  EXPECT_EQ(table.size(), 3U);

  // With every connection busy, the newcomer is the one refused.
  table.respond(3, at(5s));
  ASSERT_TRUE(table.open_live(4, at(5s)));
  const auto fifth = table.admit(5, at(6s));
  EXPECT_FALSE(fifth.admitted);
  EXPECT_FALSE(fifth.evicted);
  EXPECT_EQ(table.size(), 3U);
}

TEST_F(ConnectionLimits, LiveStreamsStopAtTheirCapAndFreeTheirSlotWhenTheyEnd) {
  for (ConnectionId id = 1; id <= 3; ++id) ASSERT_TRUE(table.admit(id, at(0s)).admitted);
  EXPECT_TRUE(table.open_live(1, at(0s)));
  EXPECT_TRUE(table.open_live(2, at(0s)));
  EXPECT_FALSE(table.open_live(3, at(0s)));
  EXPECT_EQ(table.live_count(), 2U);

  table.remove(1);
  EXPECT_EQ(table.live_count(), 1U);
  EXPECT_TRUE(table.open_live(3, at(1s)));
  table.await_request(2, at(2s));  // its stream completed
  EXPECT_EQ(table.live_count(), 1U);
  EXPECT_FALSE(table.is_live(2));
  EXPECT_FALSE(table.open_live(99, at(2s)));  // an unknown connection
}

TEST_F(ConnectionLimits, AClientThatFallsTooFarBehindIsRefusedMoreEvents) {
  ASSERT_TRUE(table.admit(1, at(0s)).admitted);
  ASSERT_TRUE(table.open_live(1, at(0s)));
  EXPECT_TRUE(table.queue(1, 60, at(0s)));
  EXPECT_TRUE(table.queue(1, 40, at(0s)));
  EXPECT_FALSE(table.queue(1, 1, at(0s)));
  table.wrote(1, 70, at(1s));
  EXPECT_TRUE(table.queue(1, 70, at(1s)));
  EXPECT_FALSE(table.queue(1, 1, at(1s)));
  // Only live streams take events.
  ASSERT_TRUE(table.admit(2, at(0s)).admitted);
  EXPECT_FALSE(table.queue(2, 1, at(0s)));
}

TEST_F(ConnectionLimits, IdleAndStalledConnectionsAreOverdue) {
  for (ConnectionId id = 1; id <= 3; ++id) ASSERT_TRUE(table.admit(id, at(0s)).admitted);
  table.respond(2, at(1s));
  ASSERT_TRUE(table.open_live(3, at(1s)));

  EXPECT_TRUE(table.overdue(at(9999ms)).empty());
  EXPECT_EQ(table.overdue(at(10s)), std::vector<ConnectionId>{1});  // no request in time

  table.remove(1);
  table.wrote(2, 500, at(10s));  // progress restarts the response's clock
  EXPECT_TRUE(table.overdue(at(24s)).empty());
  EXPECT_EQ(table.overdue(at(25s)), std::vector<ConnectionId>{2});

  // A live stream with nothing waiting is never overdue, however quiet; with events waiting
  // that its client takes nothing of, it is.
  table.remove(2);
  EXPECT_TRUE(table.overdue(at(1h)).empty());
  ASSERT_TRUE(table.queue(3, 10, at(1h)));
  EXPECT_TRUE(table.overdue(at(1h + 14s)).empty());
  EXPECT_EQ(table.overdue(at(1h + 15s)), std::vector<ConnectionId>{3});
  table.wrote(3, 10, at(1h + 15s));
  EXPECT_TRUE(table.overdue(at(2h)).empty());

  // A kept-alive connection waits for its next request from the end of its response.
  table.await_request(3, at(2h));
  EXPECT_EQ(table.overdue(at(2h + 10s)), std::vector<ConnectionId>{3});
}

// --- The snapshot and the live stream's events ---

json valid_snapshot() {
  return {{"v", 1},
          {"publishedAt", 1767225600000},
          {"round", 3},
          {"timers", json::array({{{"id", "main"}, {"label", "ラウンド"}, {"running", true}}})},
          {"extensions", json::array()},
          {"breaks", json::array()}};
}

json with(json snapshot, const std::string& key, json value) {
  snapshot[key] = std::move(value);
  return snapshot;
}

json without(json snapshot, const std::string& key) {
  snapshot.erase(key);
  return snapshot;
}

TEST(FloorSnapshot, AValidSnapshotIsWrittenOnOneLineAsItCame) {
  auto snapshot = with(valid_snapshot(), "breaks", json::array({{{"name", "line one\nline two"}}}));
  const auto text = snapshot_text(snapshot);
  ASSERT_TRUE(text) << text.error().message;
  EXPECT_EQ(text->find('\n'), std::string::npos);
  EXPECT_EQ(json::parse(*text), snapshot);
  EXPECT_TRUE(snapshot_text(with(valid_snapshot(), "publishedAt", 1767225600000.5)));
}

TEST(FloorSnapshot, AnyOtherShapeIsRefused) {
  const json refused[] = {
      json::array(),
      json("snapshot"),
      json(),
      without(valid_snapshot(), "v"),
      with(valid_snapshot(), "v", 2),
      with(valid_snapshot(), "v", "1"),
      with(valid_snapshot(), "v", 1.0),
      without(valid_snapshot(), "round"),
      with(valid_snapshot(), "round", 0),
      with(valid_snapshot(), "round", -1),
      with(valid_snapshot(), "round", 1.5),
      with(valid_snapshot(), "round", "3"),
      without(valid_snapshot(), "publishedAt"),
      with(valid_snapshot(), "publishedAt", "now"),
      with(valid_snapshot(), "publishedAt", nullptr),
      without(valid_snapshot(), "timers"),
      with(valid_snapshot(), "timers", json::object()),
      with(valid_snapshot(), "extensions", nullptr),
      with(valid_snapshot(), "breaks", "none"),
      // Nothing beyond the round's public figures: a key the page has no use for is not carried.
      with(valid_snapshot(), "players", json::array({"name"})),
  };
  for (const auto& snapshot : refused) {
    const auto text = snapshot_text(snapshot);
    ASSERT_FALSE(text) << snapshot.dump();
    EXPECT_NE(text.error().message.find("floor snapshot"), std::string::npos);
  }
}

TEST(FloorSnapshot, AtMost64KiBWritten) {
  const auto padded = [](std::size_t total) {
    auto snapshot = with(valid_snapshot(), "breaks", json::array({{{"name", ""}}}));
    const auto base = snapshot.dump().size();
    snapshot["breaks"][0]["name"] = std::string(total - base, 'x');
    return snapshot;
  };
  EXPECT_TRUE(snapshot_text(padded(max_snapshot_bytes)));
  EXPECT_FALSE(snapshot_text(padded(max_snapshot_bytes + 1)));
}

// Reads an event the way a browser's EventSource does: "field: value" lines up to a blank line.
struct ParsedEvent {
  std::string name;
  std::vector<std::string> data_lines;
  bool complete = false;
};

ParsedEvent parse_event(const std::string& text) {
  ParsedEvent event;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    if (end == std::string::npos) break;
    const auto line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) {
      event.complete = at == text.size();
      break;
    }
    const auto colon = line.find(": ");
    if (line.substr(0, colon) == "event") event.name = line.substr(colon + 2);
    if (line.substr(0, colon) == "data") event.data_lines.push_back(line.substr(colon + 2));
  }
  return event;
}

TEST(FloorEvents, EachEventIsOneNamedDataLineClosedByABlankLine) {
  const auto snapshot = snapshot_text(with(valid_snapshot(), "breaks", json::array({{{"name", "a\n\nb"}}})));
  ASSERT_TRUE(snapshot);
  struct Case {
    std::string text;
    std::string name;
    json data;
  };
  const Case cases[] = {
      {snapshot_event(1767225600123, *snapshot), "snapshot",
       {{"serverNow", 1767225600123}, {"snapshot", json::parse(*snapshot)}}},
      {snapshot_event(5, std::nullopt), "snapshot", {{"serverNow", 5}, {"snapshot", nullptr}}},
      {ping_event(1767225602123), "ping", {{"serverNow", 1767225602123}}},
      {end_event(), "end", json::object()},
  };
  for (const auto& c : cases) {
    const auto event = parse_event(c.text);
    EXPECT_TRUE(event.complete) << c.text;
    EXPECT_EQ(event.name, c.name);
    ASSERT_EQ(event.data_lines.size(), 1U) << c.text;
    EXPECT_EQ(json::parse(event.data_lines[0]), c.data);
  }
  EXPECT_EQ(json::parse(snapshot_payload(7, std::nullopt)), (json{{"serverNow", 7}, {"snapshot", nullptr}}));
}

// --- The addresses shown ---

TEST(ShareableAddresses, TheMachinesOwnNetworkFirstWithoutLoopbackOrRepeats) {
  const std::vector<InterfaceAddress> found = {
      {"lo", "127.0.0.1", true},
      {"docker0", "172.17.0.1", false},
      {"eth0", "169.254.10.2", false},
      {"wlp2s0", "192.168.1.5", false},
      {"tun0", "10.8.0.2", false},
      {"enp3s0", "10.0.0.7", false},
      {"wlp2s0", "192.168.1.5", false},
      {"lo:1", "127.0.1.1", false},
  };
  EXPECT_EQ(shareable_addresses(found),
            (std::vector<std::string>{"192.168.1.5", "10.0.0.7", "169.254.10.2", "172.17.0.1", "10.8.0.2"}));
  EXPECT_TRUE(shareable_addresses({{"lo", "127.0.0.1", true}}).empty());
}

// --- The commands, against a server the test completes by hand ---

class FakeServer final : public FloorServer {
 public:
  struct Call {
    std::string what;
    std::string token;
  };
  std::vector<Call> calls;
  std::vector<std::string> published;
  std::function<void(Result<int>)> pending_start;
  std::function<void()> pending_stop;
  std::size_t clients = 0;

  void start(const ShareToken& token, std::function<void(Result<int>)> done) override {
    calls.push_back({"start", token.text()});
    pending_start = std::move(done);
  }
  void stop(std::function<void()> done) override {
    calls.push_back({"stop", {}});
    pending_stop = std::move(done);
  }
  void publish(std::string snapshot) override { published.push_back(std::move(snapshot)); }
  std::size_t live_clients() const override { return clients; }

  void listening(Result<int> port) { std::exchange(pending_start, nullptr)(std::move(port)); }
  void stopped() { std::exchange(pending_stop, nullptr)(); }
};

class FloorShareCommands : public testing::Test {
 protected:
  FloorShareCommands() { register_floor_share_plugin(router, share); }

  // Every reply the page would get, in the order they came.
  std::vector<bridge::CommandResult> replies;
  void call(const std::string& command, const json& args = json::object()) {
    router.invoke({"plugin:floor-share|" + command, args}, {"main", bridge::OriginKind::local},
                  [this](bridge::CommandResult result) { replies.push_back(std::move(result)); });
  }
  json last() {
    EXPECT_FALSE(replies.empty());
    if (replies.empty() || !replies.back()) return json();
    return *replies.back();
  }
  json status() {
    call("status");
    return last();
  }
  json start_sharing(int port = 29630) {
    call("start");
    server.listening(port);
    return last();
  }

  const json off = {{"sharing", false}, {"port", nullptr}, {"token", nullptr}, {"addresses", json::array()}, {"clients", 0}};
  std::vector<std::string> addresses = {"192.168.1.5"};
  FakeServer server;
  FloorShare share{server, [this] { return addresses; }};
  bridge::Router router{bridge::CapabilityTable::app()};
};

TEST_F(FloorShareCommands, StartAnswersOnceTheServerListensWithTheSessionsState) {
  EXPECT_EQ(status(), off);
  call("start");
  EXPECT_TRUE(replies.size() == 1U) << "status only: start waits for the server";
  ASSERT_EQ(server.calls.size(), 1U);
  EXPECT_EQ(status()["sharing"], false);

  server.listening(29630);
  ASSERT_EQ(replies.size(), 3U);
  const auto started = replies.back();
  ASSERT_TRUE(started) << started.error().message;
  EXPECT_EQ(*started, (json{{"sharing", true},
                            {"port", 29630},
                            {"token", server.calls[0].token},
                            {"addresses", {"192.168.1.5"}},
                            {"clients", 0}}));

  // The status follows the server's live streams and the machine's addresses as they change.
  server.clients = 4;
  addresses = {};
  const auto now = status();
  EXPECT_EQ(now["clients"], 4);
  EXPECT_EQ(now["addresses"], json::array());
  EXPECT_EQ(now["token"], server.calls[0].token);
}

TEST_F(FloorShareCommands, ASecondStartKeepsTheSessionAndEveryNewSessionHasANewToken) {
  const auto first = start_sharing();
  call("start");
  EXPECT_EQ(last(), first);
  EXPECT_EQ(server.calls.size(), 1U);

  call("stop");
  server.stopped();
  EXPECT_EQ(last(), off);
  call("stop");  // already off: answered at once, the server is not asked
  EXPECT_EQ(last(), off);
  EXPECT_EQ(server.calls.size(), 2U);

  const auto second = start_sharing(41000);
  EXPECT_EQ(second["port"], 41000);
  EXPECT_NE(second["token"], first["token"]);
  EXPECT_EQ(server.calls.back().token, second["token"]);
}

TEST_F(FloorShareCommands, ChangesAskedForWhileTheServerIsBusyAreCarriedOutInOrder) {
  call("start");
  call("stop");
  call("start");
  EXPECT_EQ(server.calls.size(), 1U);

  server.listening(29630);
  ASSERT_EQ(server.calls.size(), 2U);
  EXPECT_EQ(server.calls[1].what, "stop");
  server.stopped();
  ASSERT_EQ(server.calls.size(), 3U);
  server.listening(29630);

  ASSERT_EQ(replies.size(), 3U);
  EXPECT_EQ((*replies[0])["sharing"], true);
  EXPECT_EQ(*replies[1], off);
  EXPECT_EQ((*replies[2])["sharing"], true);
  EXPECT_NE((*replies[2])["token"], (*replies[0])["token"]);
}

TEST_F(FloorShareCommands, AStartThatCannotListenFailsWithAMessageAndLeavesSharingOff) {
  call("start");
  server.listening(Error{"Permission denied"});
  ASSERT_FALSE(replies.back());
  EXPECT_NE(replies.back().error().message.find("Permission denied"), std::string::npos);
  EXPECT_EQ(status(), off);

  EXPECT_EQ(start_sharing()["sharing"], true);  // the next start tries again
}

TEST_F(FloorShareCommands, PublishChecksTheSnapshotAndSendsItOnlyWhileSharing) {
  call("publish", {{"snapshot", valid_snapshot()}});
  EXPECT_EQ(last(), json(nullptr));
  EXPECT_TRUE(server.published.empty());  // not sharing: accepted and dropped

  start_sharing();
  call("publish", {{"snapshot", valid_snapshot()}});
  EXPECT_EQ(last(), json(nullptr));
  ASSERT_EQ(server.published.size(), 1U);
  EXPECT_EQ(json::parse(server.published[0]), valid_snapshot());

  for (const auto& args : {json{{"snapshot", with(valid_snapshot(), "v", 2)}}, json::object(), json::array()}) {
    call("publish", args);
    EXPECT_FALSE(replies.back()) << args.dump();
  }
  EXPECT_EQ(server.published.size(), 1U);  // the last good snapshot stays
}

}  // namespace
}  // namespace quillet::plugins::floor_share
