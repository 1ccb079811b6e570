// The floor server for real: libsoup on its own thread, reached over TCP through 127.0.0.1 only.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <glib.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assets/bundle.hpp"
#include "assets/bundle_table.hpp"
#include "platform/gtk/floor_server.hpp"
#include "plugins/floor_share/share_token.hpp"

namespace quillet::assets {
// Made at build time from tests/fixtures/floor_bundle.
const BundleTable& floor_fixture_bundle();
}  // namespace quillet::assets

namespace quillet::gtk {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using plugins::floor_share::ShareToken;

// Runs the test thread's main context, where the server's `done` callbacks arrive, until `done()`.
template <typename Predicate>
bool pump_until(Predicate done, std::chrono::milliseconds timeout = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A TCP client of 127.0.0.1, with reads bounded in time.
class Client {
 public:
  explicit Client(int port, int receive_buffer = 0) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    if (receive_buffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() {
    if (fd_ >= 0) close(fd_);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return connected_; }
  void send_text(std::string_view text) const {
    while (!text.empty()) {
      const auto sent = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
      if (sent <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(sent));
    }
  }
  // Reads what arrives until `enough(received)` or the server closes or `timeout` passes.
  template <typename Enough>
  void read_until(Enough enough, std::chrono::milliseconds timeout = 3s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!enough(received) && !closed) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) return;
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[16384];
      const auto got = recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0) {
        closed = true;
        return;
      }
      received.append(buffer, static_cast<std::size_t>(got));
    }
  }
  void read_to_end(std::chrono::milliseconds timeout = 3s) {
    read_until([](const std::string&) { return false; }, timeout);
  }
  bool received_text(std::string_view text, std::chrono::milliseconds timeout = 3s) {
    read_until([text](const std::string& got) { return got.find(text) != std::string::npos; }, timeout);
    return received.find(text) != std::string::npos;
  }

  std::string received;
  bool closed = false;

 private:
  int fd_;
  bool connected_ = false;
};

struct Response {
  int status = 0;
  std::string head;
  std::string body;
  std::string header(const std::string& name) const {
    const auto at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    const auto start = at + name.size() + 4;
    return head.substr(start, head.find("\r\n", start) - start);
  }
};

// One request on a fresh connection, read to the end of its Content-Length body.
Response request(int port, const std::string& request_text) {
  Client client(port);
  client.send_text(request_text);
  Response response;
  client.read_until([&](const std::string& got) {
    const auto end = got.find("\r\n\r\n");
    if (end == std::string::npos) return false;
    response.head = got.substr(0, end + 2);
    const auto length = response.header("Content-Length");
    const bool head_only = request_text.starts_with("HEAD");
    return head_only || length.empty() || got.size() >= end + 4 + std::stoul(length);
  });
  if (response.head.size() > 12) response.status = std::stoi(response.head.substr(9, 3));
  const auto end = client.received.find("\r\n\r\n");
  if (end != std::string::npos) response.body = client.received.substr(end + 4);
  return response;
}

Response get(int port, const std::string& target, const std::string& method = "GET") {
  return request(port, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

std::string live_request(const std::string& token) {
  return "GET /floor/live?t=" + token + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n";
}

bool port_is_closed(int port) { return !Client(port).connected(); }

json snapshot(int round, std::size_t padding = 0) {
  return {{"v", 1},       {"round", round},          {"publishedAt", 1767225600000}, {"timers", json::array()},
          {"extensions", json::array()}, {"breaks", json::array({{{"name", std::string(padding, 'x')}}})}};
}

class FloorServerTest : public testing::Test {
 protected:
  FloorServerOptions quick_options() {
    FloorServerOptions options;
    options.port = 0;
    options.ping_interval = 200ms;
    options.end_grace = 500ms;
    options.limits.request_timeout = 400ms;
    options.limits.stall_timeout = 1s;
    return options;
  }

  // Starts a server and waits until it listens.
  std::unique_ptr<SoupFloorServer> started(const FloorServerOptions& options) {
    auto server = std::make_unique<SoupFloorServer>(assets::AssetBundle(assets::floor_fixture_bundle()), options);
    std::optional<Result<int>> listening;
    server->start(token, [&](Result<int> result) { listening.emplace(std::move(result)); });
    EXPECT_TRUE(pump_until([&] { return listening.has_value(); }));
    if (listening && *listening) port = **listening;
    EXPECT_TRUE(listening && *listening) << (listening && !*listening ? listening->error().message : "no answer");
    return server;
  }

  void stop(SoupFloorServer& server) {
    bool stopped = false;
    server.stop([&] { stopped = true; });
    EXPECT_TRUE(pump_until([&] { return stopped; }));
  }

  void publish(SoupFloorServer& server, const json& round) { server.publish(round.dump()); }

  ShareToken token = ShareToken::generate();
  int port = 0;
};

TEST_F(FloorServerTest, ServesThePageAndAssetsToAnyoneAndTheRoundOnlyWithTheToken) {
  auto server = started(quick_options());

  const auto page = get(port, "/floor");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
  const auto policy = page.header("Content-Security-Policy");
  EXPECT_TRUE(policy.starts_with("default-src 'none'; script-src 'self' 'sha256-")) << policy;
  for (const auto* directive : {"connect-src 'self'", "frame-ancestors 'none'", "base-uri 'none'", "form-action 'none'"}) {
    EXPECT_NE(policy.find(directive), std::string::npos) << directive;
  }
  EXPECT_EQ(page.body.find("__QUILLET_STYLE_NONCE__"), std::string::npos);
  EXPECT_NE(page.body.find("<title>フロア</title>"), std::string::npos);

  const auto script = get(port, "/_app/immutable/floor.js");
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.header("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(script.header("Cache-Control"), "public, max-age=31536000, immutable");
  EXPECT_EQ(script.body, "export const floor = \"フロア\";\n");
  EXPECT_EQ(get(port, "/icons/mark.svg").status, 200);

  // The app's own pages and anything else the bundle holds are not served.
  for (const auto* target : {"/", "/index.html", "/floor.html", "/_app/immutable/none.js", "/_app/../floor.html"}) {
    EXPECT_EQ(get(port, target).status, 404) << target;
  }

  const auto empty = get(port, "/floor/snapshot?t=" + token.text());
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.header("Cache-Control"), "no-store");
  EXPECT_EQ(json::parse(empty.body)["snapshot"], nullptr);

  publish(*server, snapshot(3));
  ASSERT_TRUE(pump_until([&] { return json::parse(get(port, "/floor/snapshot?t=" + token.text()).body)["snapshot"] != nullptr; }));
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  const auto data = json::parse(get(port, "/floor/snapshot?t=" + token.text()).body);
  EXPECT_EQ(data["snapshot"], snapshot(3));
  EXPECT_NEAR(data["serverNow"].get<double>(), static_cast<double>(before), 2000.0);

  for (const auto& bad : {std::string("/floor/snapshot"), "/floor/snapshot?t=" + ShareToken::generate().text(),
                          "/floor/snapshot?t=" + token.text().substr(1), "/floor/live?t=" + ShareToken::generate().text()}) {
    const auto refused = get(port, bad);
    EXPECT_EQ(refused.status, 403) << bad;
    EXPECT_TRUE(refused.body.empty()) << bad;
  }

  const auto post = request(port, "POST /floor HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(post.status, 405);
  EXPECT_EQ(post.header("Allow"), "GET, HEAD");
  const auto head = get(port, "/floor", "HEAD");
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.body.empty());
}

TEST_F(FloorServerTest, LiveStreamsGetTheRoundAtOnceEveryPublishAPingAndAnEndWhenSharingStops) {
  auto server = started(quick_options());
  publish(*server, snapshot(2));
  ASSERT_TRUE(pump_until([&] { return get(port, "/floor/snapshot?t=" + token.text()).body.find("\"round\":2") != std::string::npos; }));

  Client phone(port);
  phone.send_text(live_request(token.text()));
  ASSERT_TRUE(phone.received_text("\"round\":2")) << phone.received;
  EXPECT_NE(phone.received.find("Content-Type: text/event-stream"), std::string::npos);
  EXPECT_NE(phone.received.find("Cache-Control: no-store"), std::string::npos);
  EXPECT_NE(phone.received.find("event: snapshot\ndata: {\"serverNow\":"), std::string::npos);
  EXPECT_TRUE(pump_until([&] { return server->live_clients() == 1; }));

  publish(*server, snapshot(3));
  EXPECT_TRUE(phone.received_text("\"round\":3"));
  EXPECT_TRUE(phone.received_text("event: ping\ndata: {\"serverNow\":"));

  stop(*server);
  EXPECT_TRUE(phone.received_text("event: end\ndata: {}\n\n"));
  phone.read_to_end(2s);
  EXPECT_TRUE(phone.closed);
  EXPECT_TRUE(port_is_closed(port));
  EXPECT_EQ(server->live_clients(), 0U);
  server->publish(snapshot(4).dump());  // after the stop: dropped, nothing breaks
}

TEST_F(FloorServerTest, TheProgramsEndEndsEveryLiveStreamAndStopsListening) {
  auto server = started(quick_options());
  Client phone(port);
  phone.send_text(live_request(token.text()));
  ASSERT_TRUE(phone.received_text("event: snapshot"));
  server.reset();
  EXPECT_TRUE(phone.received_text("event: end\ndata: {}\n\n"));
  phone.read_to_end(2s);
  EXPECT_TRUE(phone.closed);
  EXPECT_TRUE(port_is_closed(port));
}

TEST_F(FloorServerTest, ATakenPortFallsBackToOneTheSystemPicks) {
  // Holds a port (on loopback only) the way another program would.
  const int holder = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  socklen_t length = sizeof address;
  getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
  const int taken = ntohs(address.sin_port);

  auto options = quick_options();
  options.port = taken;
  auto server = started(options);
  EXPECT_NE(port, taken);
  EXPECT_GT(port, 0);
  EXPECT_EQ(get(port, "/floor").status, 200);
  close(holder);
}

TEST_F(FloorServerTest, BadRequestsAreRefusedAndTheServerKeepsServing) {
  auto options = quick_options();
  options.limits.max_live = 2;
  auto server = started(options);

  const std::string big_header(9 * 1024, 'a');
  const auto oversized = request(port, "GET /floor HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: " + big_header + "\r\n\r\n");
  EXPECT_EQ(oversized.status, 431);
  EXPECT_EQ(oversized.header("Connection"), "close");
  // A head far past the cap is never read to its end: the server answers or hangs up, and reads on
  // no further than libsoup's own bound on a head.
  const auto huge = request(port, "GET /floor HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: " + std::string(4 * 1024 * 1024, 'a') + "\r\n\r\n");
  EXPECT_TRUE(huge.status == 0 || huge.status >= 400) << huge.status;

  const auto with_body = request(port, "GET /floor HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello");
  EXPECT_EQ(with_body.status, 413);
  const auto chunked = request(port, "POST /floor/live HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
  EXPECT_EQ(chunked.status, 413);

  for (const auto* garbage : {"GARBAGE\r\n\r\n", "GET\r\n\r\n", "GET /floor HTTP/9.9\r\n\r\n", "\x01\x02\x03\r\n\r\n"}) {
    EXPECT_GE(request(port, garbage).status, 400) << garbage;
  }

  // The live streams' cap.
  Client first(port), second(port), third(port);
  first.send_text(live_request(token.text()));
  second.send_text(live_request(token.text()));
  ASSERT_TRUE(first.received_text("event: snapshot"));
  ASSERT_TRUE(second.received_text("event: snapshot"));
  third.send_text(live_request(token.text()));
  EXPECT_TRUE(third.received_text("HTTP/1.1 503"));

  // A connection that sends nothing is let go.
  Client silent(port);
  silent.read_to_end(3s);
  EXPECT_TRUE(silent.closed);
  Client half(port);
  half.send_text("GET /floor HTTP/1.1\r\nHost: 127.");
  half.read_to_end(3s);
  EXPECT_TRUE(half.closed);

  EXPECT_EQ(get(port, "/floor").status, 200);
  EXPECT_EQ(server->live_clients(), 2U);
}

TEST_F(FloorServerTest, AClientThatReadsNothingIsDroppedAndTheOthersKeepUp) {
  auto options = quick_options();
  options.limits.max_queued_bytes = 128 * 1024;
  auto server = started(options);

  Client stuck(port, 4096);
  stuck.send_text(live_request(token.text()));
  Client phone(port);
  phone.send_text(live_request(token.text()));
  ASSERT_TRUE(phone.received_text("event: snapshot"));
  ASSERT_TRUE(pump_until([&] { return server->live_clients() == 2; }));

  // Big snapshots, never read by `stuck`: its kernel buffers fill, then its queue, then it goes.
  for (int round = 1; round <= 60 && server->live_clients() == 2; ++round) {
    publish(*server, snapshot(round, 60 * 1024));
    phone.read_until([round](const std::string& got) {
      return got.find("\"round\":" + std::to_string(round) + ",") != std::string::npos;
    });
    phone.received.erase(0, phone.received.size() > 200'000 ? phone.received.size() - 200'000 : 0);
    pump_until([] { return false; }, 20ms);
  }
  EXPECT_TRUE(pump_until([&] { return server->live_clients() == 1; }, 3s));
  publish(*server, snapshot(99));
  EXPECT_TRUE(phone.received_text("\"round\":99,"));
}

TEST_F(FloorServerTest, AThousandConnectionsAtOnceLeaveTheServerReachable) {
  auto server = started(quick_options());
  std::vector<int> flood;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < 1000; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    flood.push_back(fd);
  }
  const auto started_at = std::chrono::steady_clock::now();
  const auto answer = get(port, "/floor/snapshot?t=" + token.text());
  EXPECT_EQ(answer.status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - started_at, 2s);

  // Past the connection cap, connections are closed at once; the rest once their time is up.
  std::vector<bool> closed(flood.size(), false);
  const auto all_closed = [&] {
    bool all = true;
    for (std::size_t i = 0; i < flood.size(); ++i) {
      char byte = 0;
      if (!closed[i]) closed[i] = recv(flood[i], &byte, 1, MSG_DONTWAIT) == 0 || (errno != EAGAIN && errno != ENOTCONN);
      all = all && closed[i];
    }
    return all;
  };
  EXPECT_TRUE(pump_until(all_closed, 15s));
  for (const int fd : flood) close(fd);
  EXPECT_EQ(get(port, "/floor").status, 200);
}

}  // namespace
}  // namespace quillet::gtk
