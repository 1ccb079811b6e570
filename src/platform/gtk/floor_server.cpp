#include "platform/gtk/floor_server.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assets/asset_server.hpp"
#include "assets/content_type.hpp"
#include "plugins/floor_share/connection_table.hpp"
#include "plugins/floor_share/floor_policy.hpp"
#include "plugins/floor_share/floor_routes.hpp"
#include "plugins/floor_share/floor_snapshot.hpp"

namespace quillet::gtk {
namespace {

namespace share = plugins::floor_share;

constexpr std::string_view floor_page_asset = "/floor.html";
constexpr std::string_view immutable_prefix = "/_app/immutable/";
// Deep enough that a burst of connections waits in the kernel to be accepted (and counted, and
// closed when over the cap) rather than being dropped half-open, which its client never notices.
constexpr int listen_backlog = 1024;
constexpr guint sweep_interval_ms = 500;
// A fixed send buffer per connection: the kernel would otherwise grow it to megabytes for a client
// that reads nothing, hiding how far behind it is and costing memory for it.
constexpr gint send_buffer_bytes = 64 * 1024;
constexpr int server_thread_nice = 10;
// The iterations a finished session runs to let the server's pending work end before the thread exits.
constexpr int drain_iterations = 1000;

using Task = std::function<void()>;

gboolean run_task(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { std::unique_ptr<Task>(static_cast<Task*>(data)).reset(); }

// Runs `task` once on `context`'s loop: later, never inside this call, whatever thread calls.
void invoke_later(GMainContext* context, Task task) {
  const SourcePtr source(g_idle_source_new());
  g_source_set_callback(source.get(), run_task, std::make_unique<Task>(std::move(task)).release(), delete_task);
  g_source_attach(source.get(), context);
}

AttachedSource attach_timeout(GMainContext* context, guint interval_ms, GSourceFunc callback, gpointer data) {
  AttachedSource source(g_timeout_source_new(interval_ms));
  g_source_set_callback(source.get(), callback, data, nullptr);
  g_source_attach(source.get(), context);
  return source;
}

std::int64_t wall_clock_ms() { return g_get_real_time() / 1000; }
share::TimePoint steady_now() { return std::chrono::steady_clock::now(); }

GQuark client_quark() { return g_quark_from_static_string("quillet-floor-client"); }
GQuark resource_quark() { return g_quark_from_static_string("quillet-floor-resource"); }

BytesPtr bytes_of(std::string_view text) { return BytesPtr(g_bytes_new(text.data(), text.size())); }

std::size_t header_bytes(SoupServerMessage* message, std::string_view path, std::string_view query) {
  // The request line: method, target, version and their separators.
  std::size_t total = std::strlen(soup_server_message_get_method(message)) + path.size() + query.size() + 12;
  soup_message_headers_foreach(
      soup_server_message_get_request_headers(message),
      [](const char* name, const char* value, gpointer sum) {
        *static_cast<std::size_t*>(sum) += std::strlen(name) + std::strlen(value) + 4;
      },
      &total);
  return total;
}

bool announces_body(SoupServerMessage* message) {
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
  const SoupEncoding encoding = soup_message_headers_get_encoding(headers);
  if (encoding == SOUP_ENCODING_NONE) return false;
  if (encoding == SOUP_ENCODING_CONTENT_LENGTH) return soup_message_headers_get_content_length(headers) > 0;
  return true;
}

// A complete response whose whole body is `body` (for HEAD, libsoup sends the headers only).
void respond(SoupServerMessage* message, guint status, std::string_view content_type, GBytes* body) {
  soup_server_message_set_status(message, status, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  if (!content_type.empty()) soup_message_headers_replace(headers, "Content-Type", std::string(content_type).c_str());
  const gsize size = body != nullptr ? g_bytes_get_size(body) : 0;
  if (body != nullptr && size > 0) soup_message_body_append_bytes(soup_server_message_get_response_body(message), body);
  soup_message_headers_set_content_length(headers, static_cast<goffset>(size));
}

void refuse(SoupServerMessage* message, guint status) {
  soup_message_headers_replace(soup_server_message_get_response_headers(message), "Cache-Control", "no-store");
  respond(message, status, {}, nullptr);
}

std::string with_charset(std::string_view type) {
  return type.starts_with("text/") ? std::string(type) + "; charset=utf-8" : std::string(type);
}

void set_header(SoupServerMessage* message, const char* name, const char* value) {
  soup_message_headers_replace(soup_server_message_get_response_headers(message), name, value);
}

}  // namespace

// One sharing session: the listening socket, the SoupServer and every connection, all on the
// session's own thread. The main thread touches only `context` (to hand work over) and the count
// of live streams.
struct SoupFloorServer::Session {
  Session(const assets::AssetBundle& bundle_view, const FloorServerOptions& server_options, share::ShareToken share_token,
          std::atomic<std::size_t>& live_count)
      : bundle(bundle_view),
        options(server_options),
        token(std::move(share_token)),
        live_clients(live_count),
        page_server(bundle_view, share::floor_page_policy(), assets::random_nonce),
        table(server_options.limits) {}

  // A connection the session admitted; found from a request through its socket.
  struct Client {
    Session* session;
    share::ConnectionId id;
    GSocketConnection* connection;  // not owned: the server holds it, and a weak reference tells when it goes
    GSocket* socket;
    ObjectPtr<GSocketAddress> local;    // carries the way back to this record
    ObjectPtr<SoupServerMessage> live;  // while the connection carries a live stream
  };

  const assets::AssetBundle bundle;
  const FloorServerOptions options;
  const share::ShareToken token;
  std::atomic<std::size_t>& live_clients;
  const assets::AssetServer page_server;
  MainContextPtr context{g_main_context_new()};
  MainLoopPtr loop{g_main_loop_new(context.get(), FALSE)};

  // Everything below belongs to the session's thread.
  share::ConnectionTable table;
  ObjectPtr<GSocketService> service;
  ObjectPtr<SoupServer> server;
  std::unordered_map<share::ConnectionId, std::unique_ptr<Client>> clients;
  share::ConnectionId next_id = 1;
  std::unordered_map<std::string, BytesPtr> assets_served;  // decompressed once per session
  std::optional<std::string> latest;
  AttachedSource ping_timer;
  AttachedSource sweep_timer;
  AttachedSource grace_timer;
  bool stopping = false;
  bool finished = false;

  // The thread's whole life: listen, report, serve until stopped, let everything go.
  bool run(const std::function<void(Result<int>)>& listening) {
    // Below the window's threads: when a flood of requests and the round compete for a busy
    // machine's cores, the round's alerts come first. Phones need little of this thread's time.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), server_thread_nice);
    g_main_context_push_thread_default(context.get());
    auto port = listen();
    const bool serving = port.ok();
    listening(std::move(port));
    if (serving) {
      ping_timer = attach_timeout(context.get(), static_cast<guint>(options.ping_interval.count()), on_ping, this);
      sweep_timer = attach_timeout(context.get(), sweep_interval_ms, on_sweep, this);
      g_main_loop_run(loop.get());
    }
    tear_down();
    g_main_context_pop_thread_default(context.get());
    return serving;
  }

  struct Bound {
    std::optional<int> port;
    std::string error;
    bool in_use = false;
  };

  Bound bind(int port) {
    const auto any = ObjectPtr<GInetAddress>::adopt(g_inet_address_new_any(G_SOCKET_FAMILY_IPV4));
    const auto address =
        ObjectPtr<GSocketAddress>::adopt(g_inet_socket_address_new(any.get(), static_cast<guint16>(port)));
    GSocketAddress* effective = nullptr;
    GError* raw = nullptr;
    if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service.get()), address.get(), G_SOCKET_TYPE_STREAM,
                                       G_SOCKET_PROTOCOL_TCP, nullptr, &effective, &raw)) {
      const ErrorPtr error(raw);
      return {std::nullopt, error ? error->message : "the port cannot be opened",
              g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_ADDRESS_IN_USE) != FALSE};
    }
    const auto bound = ObjectPtr<GSocketAddress>::adopt(effective);
    return {g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound.get())), {}, false};
  }

  // Every IPv4 interface on the usual port, or on one the system picks when that one is taken.
  // Connections are accepted here, not by the SoupServer, so that each is counted and timed from
  // its first moment (libsoup's own listener reports a connection only once a request starts).
  Result<int> listen() {
    service = ObjectPtr<GSocketService>::adopt(g_socket_service_new());
    g_socket_listener_set_backlog(G_SOCKET_LISTENER(service.get()), listen_backlog);
    g_signal_connect(service.get(), "incoming", G_CALLBACK(on_incoming), this);
    auto bound = bind(options.port);
    if (!bound.port && bound.in_use && options.port != 0) bound = bind(0);
    if (!bound.port) return Error{bound.error};

    server = ObjectPtr<SoupServer>::adopt(soup_server_new("server-header", "Quillet", nullptr));
    soup_server_add_early_handler(server.get(), nullptr, on_request_head, this, nullptr);
    soup_server_add_handler(server.get(), nullptr, on_request, this, nullptr);
    g_signal_connect(server.get(), "request-started", G_CALLBACK(on_request_started), this);
    g_signal_connect(server.get(), "request-finished", G_CALLBACK(on_request_ended), this);
    g_signal_connect(server.get(), "request-aborted", G_CALLBACK(on_request_ended), this);
    g_socket_service_start(service.get());
    return *bound.port;
  }

  void update_live_count() { live_clients.store(table.live_count()); }

  // A message of a connection handed over as a stream has no socket in libsoup, but it keeps the
  // very local-address object it was given, one per connection: that object names the client.
  Client* client_of(SoupServerMessage* message) {
    GSocketAddress* local = soup_server_message_get_local_address(message);
    return local != nullptr ? static_cast<Client*>(g_object_get_qdata(G_OBJECT(local), client_quark())) : nullptr;
  }

  static gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
    static_cast<Session*>(data)->accept(connection);
    return TRUE;
  }

  void accept(GSocketConnection* connection) {
    const auto id = next_id++;
    const auto admission = stopping ? share::ConnectionTable::Admission{} : table.admit(id, steady_now());
    if (admission.evicted) drop(*admission.evicted);
    if (!admission.admitted) {
      g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
      return;
    }
    GSocket* socket = g_socket_connection_get_socket(connection);
    g_socket_set_option(socket, SOL_SOCKET, SO_SNDBUF, send_buffer_bytes, nullptr);
    auto local = ObjectPtr<GSocketAddress>::adopt(g_socket_connection_get_local_address(connection, nullptr));
    const auto remote = ObjectPtr<GSocketAddress>::adopt(g_socket_connection_get_remote_address(connection, nullptr));
    if (!local || !remote) {
      table.remove(id);
      g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
      return;
    }
    auto& client = clients[id] = std::make_unique<Client>(Client{this, id, connection, socket, std::move(local), {}});
    g_object_set_qdata(G_OBJECT(client->local.get()), client_quark(), client.get());
    g_object_weak_ref(G_OBJECT(connection), on_connection_gone, client.get());

    GError* raw = nullptr;
    if (!soup_server_accept_iostream(server.get(), G_IO_STREAM(connection), client->local.get(), remote.get(), &raw)) {
      const ErrorPtr error(raw);
      drop(id);
    }
  }

  static void on_connection_gone(gpointer data, GObject*) {
    auto* client = static_cast<Client*>(data);
    client->session->forget(*client);
  }

  void forget(Client& client) {
    g_object_set_qdata(G_OBJECT(client.local.get()), client_quark(), nullptr);
    const auto id = client.id;
    table.remove(id);
    update_live_count();
    clients.erase(id);  // `client` is gone after this line
    if (stopping && table.live_count() == 0) finish();
  }

  // Closes a connection now: its socket is shut, so libsoup's next read or write on it fails and
  // the server lets the connection go. A paused live stream is woken to find that out.
  void drop(share::ConnectionId id) {
    table.remove(id);
    update_live_count();
    const auto found = clients.find(id);
    if (found == clients.end()) return;
    Client& client = *found->second;
    g_socket_shutdown(client.socket, TRUE, TRUE, nullptr);
    if (auto live = std::move(client.live)) {
      soup_message_body_complete(soup_server_message_get_response_body(live.get()));
      soup_server_message_unpause(live.get());
    }
  }

  static void on_request_started(SoupServer*, SoupServerMessage* message, gpointer data) {
    g_signal_connect(message, "wrote-body-data", G_CALLBACK(on_wrote_body_data), data);
  }

  static void on_wrote_body_data(SoupServerMessage* message, guint size, gpointer data) {
    auto* self = static_cast<Session*>(data);
    if (const auto* client = self->client_of(message)) self->table.wrote(client->id, size, steady_now());
  }

  static void on_request_ended(SoupServer*, SoupServerMessage* message, gpointer data) {
    auto* self = static_cast<Session*>(data);
    auto* client = self->client_of(message);
    if (client == nullptr) return;
    if (client->live.get() == message) client->live.reset();
    self->table.await_request(client->id, steady_now());
    self->update_live_count();
    if (self->stopping && self->table.live_count() == 0) self->finish();
  }

  // The head has arrived, the body (if any) not yet: refusals are decided here, so that nothing of
  // a refused request is kept.
  static void on_request_head(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<Session*>(data);
    const auto* client = self->client_of(message);
    if (client != nullptr) self->table.respond(client->id, steady_now());
    const char* query = g_uri_get_query(soup_server_message_get_uri(message));
    const std::string_view query_text = query != nullptr ? query : "";
    const share::RequestHead head{soup_server_message_get_method(message), path, query_text,
                                  header_bytes(message, path, query_text), announces_body(message)};
    const auto route = share::route_request(head, self->token, self->options.limits);
    if (route.status != SOUP_STATUS_OK) {
      if (route.status == SOUP_STATUS_METHOD_NOT_ALLOWED) {
        set_header(message, "Allow", std::string(share::allowed_methods).c_str());
      }
      if (route.close_connection) {
        set_header(message, "Connection", "close");
        soup_message_body_set_accumulate(soup_server_message_get_request_body(message), FALSE);
      }
      refuse(message, static_cast<guint>(route.status));
      return;
    }
    g_object_set_qdata(G_OBJECT(message), resource_quark(), GINT_TO_POINTER(static_cast<int>(route.resource)));
  }

  static void on_request(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<Session*>(data);
    switch (static_cast<share::Resource>(GPOINTER_TO_INT(g_object_get_qdata(G_OBJECT(message), resource_quark())))) {
      case share::Resource::page:
        return self->serve_page(message);
      case share::Resource::asset:
        return self->serve_asset(message, path);
      case share::Resource::snapshot:
        set_header(message, "Cache-Control", "no-store");
        return respond(message, SOUP_STATUS_OK, "application/json",
                       bytes_of(share::snapshot_payload(wall_clock_ms(), self->latest)).get());
      case share::Resource::live:
        return self->open_live(message);
      case share::Resource::none:
        return refuse(message, SOUP_STATUS_NOT_FOUND);
    }
  }

  void serve_page(SoupServerMessage* message) {
    if (bundle.find(floor_page_asset) == nullptr) return refuse(message, SOUP_STATUS_NOT_FOUND);
    auto page = page_server.respond(floor_page_asset);
    if (!page) {
      std::fprintf(stderr, "[floor] %s\n", page.error().message.c_str());
      return refuse(message, SOUP_STATUS_INTERNAL_SERVER_ERROR);
    }
    if (page->content_security_policy) set_header(message, "Content-Security-Policy", page->content_security_policy->c_str());
    set_header(message, "Cache-Control", "no-store");
    set_header(message, "Referrer-Policy", "no-referrer");
    set_header(message, "X-Content-Type-Options", "nosniff");
    const BytesPtr body(g_bytes_new(page->body.data(), page->body.size()));
    respond(message, SOUP_STATUS_OK, with_charset(page->content_type), body.get());
  }

  void serve_asset(SoupServerMessage* message, std::string_view path) {
    const std::string key(path);
    auto cached = assets_served.find(key);
    if (cached == assets_served.end()) {
      const auto* entry = bundle.find(path);
      if (entry == nullptr) return refuse(message, SOUP_STATUS_NOT_FOUND);
      auto bytes = bundle.decompress(*entry);
      if (!bytes) {
        std::fprintf(stderr, "[floor] %s: %s\n", key.c_str(), bytes.error().message.c_str());
        return refuse(message, SOUP_STATUS_INTERNAL_SERVER_ERROR);
      }
      cached = assets_served.emplace(key, BytesPtr(g_bytes_new(bytes->data(), bytes->size()))).first;
    }
    gsize size = 0;
    const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(cached->second.get(), &size));
    set_header(message, "Cache-Control", path.starts_with(immutable_prefix) ? "public, max-age=31536000, immutable" : "no-cache");
    set_header(message, "X-Content-Type-Options", "nosniff");
    respond(message, SOUP_STATUS_OK, with_charset(assets::content_type(path, std::span(data, size))), cached->second.get());
  }

  void open_live(SoupServerMessage* message) {
    set_header(message, "Cache-Control", "no-store");
    if (soup_server_message_get_method(message) == SOUP_METHOD_HEAD) {
      return respond(message, SOUP_STATUS_OK, "text/event-stream", nullptr);
    }
    auto* client = client_of(message);
    if (client == nullptr || stopping || !table.open_live(client->id, steady_now())) {
      set_header(message, "Retry-After", "5");
      return refuse(message, SOUP_STATUS_SERVICE_UNAVAILABLE);
    }
    update_live_count();
    soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
    set_header(message, "Content-Type", "text/event-stream");
    // The stream ends only with the connection: after `end`, or when the client is dropped.
    set_header(message, "Connection", "close");
    soup_message_headers_set_encoding(soup_server_message_get_response_headers(message),
                                      soup_server_message_get_http_version(message) == SOUP_HTTP_1_0
                                          ? SOUP_ENCODING_EOF
                                          : SOUP_ENCODING_CHUNKED);
    // What the client has taken is let go; what it has not is the backlog the table bounds.
    soup_message_body_set_accumulate(soup_server_message_get_response_body(message), FALSE);
    client->live = ObjectPtr<SoupServerMessage>::add_ref(message);
    send(*client, bytes_of(share::snapshot_event(wall_clock_ms(), latest)).get(), false);
  }

  // Queues an event on a live stream, or drops the client when it has fallen too far behind.
  // `wake`: the stream has been written before and may be paused for want of data.
  void send(Client& client, GBytes* event, bool wake) {
    if (!client.live) return;
    if (!table.queue(client.id, g_bytes_get_size(event), steady_now())) return drop(client.id);
    soup_message_body_append_bytes(soup_server_message_get_response_body(client.live.get()), event);
    if (wake) soup_server_message_unpause(client.live.get());
  }

  std::vector<Client*> live_streams() {
    std::vector<Client*> live;
    for (auto& [id, client] : clients) {
      if (client->live) live.push_back(client.get());
    }
    return live;
  }

  void broadcast(GBytes* event) {
    for (auto* client : live_streams()) send(*client, event, true);
  }

  void publish(std::string snapshot) {
    if (stopping) return;
    latest = std::move(snapshot);
    broadcast(bytes_of(share::snapshot_event(wall_clock_ms(), latest)).get());
  }

  static gboolean on_ping(gpointer data) {
    auto* self = static_cast<Session*>(data);
    if (!self->stopping) self->broadcast(bytes_of(share::ping_event(wall_clock_ms())).get());
    return G_SOURCE_CONTINUE;
  }

  static gboolean on_sweep(gpointer data) {
    auto* self = static_cast<Session*>(data);
    for (const auto id : self->table.overdue(steady_now())) self->drop(id);
    return G_SOURCE_CONTINUE;
  }

  // Nothing listens from here on; every live stream gets `end` and its last chunk, and the
  // session finishes once they are gone, or when the grace runs out.
  void begin_stop() {
    if (stopping) return;
    stopping = true;
    g_socket_service_stop(service.get());
    g_socket_listener_close(G_SOCKET_LISTENER(service.get()));
    ping_timer.reset();
    const auto end = bytes_of(share::end_event());
    for (auto* client : live_streams()) {
      SoupMessageBody* body = soup_server_message_get_response_body(client->live.get());
      soup_message_body_append_bytes(body, end.get());
      soup_message_body_complete(body);
      soup_server_message_unpause(client->live.get());
    }
    if (table.live_count() == 0) return finish();
    grace_timer = attach_timeout(context.get(), static_cast<guint>(options.end_grace.count()), on_grace_over, this);
  }

  static gboolean on_grace_over(gpointer data) {
    static_cast<Session*>(data)->finish();
    return G_SOURCE_REMOVE;
  }

  void finish() {
    if (finished) return;
    finished = true;
    g_main_loop_quit(loop.get());
  }

  void drain() {
    for (int i = 0; i < drain_iterations && g_main_context_iteration(context.get(), FALSE); ++i) {
    }
  }

  // Closes whatever is still open and lets the server's pending work run out on this thread, so
  // that nothing of the session is left to finish anywhere else.
  void tear_down() {
    ping_timer.reset();
    sweep_timer.reset();
    grace_timer.reset();
    if (service) g_socket_listener_close(G_SOCKET_LISTENER(service.get()));
    for (auto& [id, client] : clients) g_socket_shutdown(client->socket, TRUE, TRUE, nullptr);
    if (server) soup_server_disconnect(server.get());
    drain();
    for (auto& [id, client] : clients) {
      g_object_weak_unref(G_OBJECT(client->connection), on_connection_gone, client.get());
      g_object_set_qdata(G_OBJECT(client->local.get()), client_quark(), nullptr);
      client->live.reset();
    }
    clients.clear();
    server.reset();
    service.reset();
    drain();
    live_clients.store(0);
  }
};

SoupFloorServer::SoupFloorServer(const assets::AssetBundle& bundle, FloorServerOptions options)
    : bundle_(bundle), options_(options), owner_(g_main_context_ref_thread_default()) {}

SoupFloorServer::~SoupFloorServer() {
  alive_.reset();
  if (!session_) return;
  invoke_later(session_->context.get(), [session = session_.get()] { session->begin_stop(); });
  finish_session();
}

void SoupFloorServer::post_to_owner(std::weak_ptr<bool> alive, std::function<void()> run) {
  invoke_later(owner_.get(), [alive = std::move(alive), run = std::move(run)] {
    if (alive.lock()) run();
  });
}

void SoupFloorServer::finish_session() {
  if (thread_.joinable()) thread_.join();
  session_.reset();
  live_clients_.store(0);
}

void SoupFloorServer::start(const plugins::floor_share::ShareToken& token, std::function<void(Result<int>)> done) {
  session_ = std::make_unique<Session>(bundle_, options_, token, live_clients_);
  // Taken here: the thread must not read alive_ itself, which the destructor resets.
  std::weak_ptr<bool> alive = alive_;
  thread_ = std::thread([this, alive, session = session_.get(), done = std::move(done)]() mutable {
    const bool served = session->run([this, &alive, &done](Result<int> port) {
      post_to_owner(alive, [this, done = std::move(done), port = std::move(port)]() mutable {
        if (!port) finish_session();
        done(std::move(port));
      });
    });
    if (!served) return;
    post_to_owner(alive, [this] {
      finish_session();
      if (auto stopped = std::exchange(stopped_, nullptr)) stopped();
    });
  });
}

void SoupFloorServer::stop(std::function<void()> done) {
  if (!session_) {
    post_to_owner(alive_, std::move(done));
    return;
  }
  stopped_ = std::move(done);
  invoke_later(session_->context.get(), [session = session_.get()] { session->begin_stop(); });
}

void SoupFloorServer::publish(std::string snapshot) {
  if (!session_) return;
  invoke_later(session_->context.get(),
               [session = session_.get(), text = std::move(snapshot)]() mutable { session->publish(std::move(text)); });
}

}  // namespace quillet::gtk

