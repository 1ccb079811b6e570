#include "platform/gtk/soup_http.hpp"

#include <libsoup/soup.h>

#include <cstdio>

#include "platform/gtk/glib_ptr.hpp"

namespace quillet::gtk {
namespace {

constexpr gsize read_size = 64 * 1024;
constexpr guint io_timeout_seconds = 30;

Error from_gerror(const GError* error, const char* fallback) {
  return Error{error != nullptr ? error->message : fallback};
}

}  // namespace

struct SoupHttpClient::Session {
  ObjectPtr<SoupSession> session;
  ObjectPtr<GCancellable> cancellable;
};

struct SoupHttpClient::Transfer {
  SoupHttpClient* client;
  plugins::updater::StreamHandlers handlers;
  ObjectPtr<SoupMessage> message;
  ObjectPtr<GInputStream> stream;

  void finish(Status status) {
    auto done = std::move(handlers.done);
    if (stream) g_input_stream_close_async(stream.get(), G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
    client->finished(this);  // `this` is gone after this line
    done(std::move(status));
  }

  void read_next() {
    g_input_stream_read_bytes_async(stream.get(), read_size, G_PRIORITY_DEFAULT, client->session_->cancellable.get(),
                                    on_read, this);
  }

  static void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<Transfer*>(data);
    GError* raw = nullptr;
    GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &raw);
    const ErrorPtr error(raw);
    if (stream == nullptr) return self->finish(from_gerror(error.get(), "the request failed"));
    self->stream = ObjectPtr<GInputStream>::adopt(stream);
    SoupMessageHeaders* headers = soup_message_get_response_headers(self->message.get());
    std::optional<std::uint64_t> length;
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
      length = static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
    }
    if (auto accepted = self->handlers.response(soup_message_get_status(self->message.get()), length); !accepted) {
      return self->finish(accepted);
    }
    self->read_next();
  }

  static void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<Transfer*>(data);
    GError* raw = nullptr;
    const BytesPtr bytes(g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &raw));
    const ErrorPtr error(raw);
    if (!bytes) return self->finish(from_gerror(error.get(), "the transfer failed"));
    gsize size = 0;
    const auto* data_bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes.get(), &size));
    if (size == 0) return self->finish(ok_status());
    if (auto kept = self->handlers.chunk(std::span(data_bytes, size)); !kept) return self->finish(kept);
    self->read_next();
  }
};

SoupHttpClient::SoupHttpClient(const std::string& ca_file)
    : session_(std::make_unique<Session>(Session{ObjectPtr<SoupSession>::adopt(soup_session_new_with_options(
                                                     "timeout", io_timeout_seconds, "user-agent", "Quillet", nullptr)),
                                                 ObjectPtr<GCancellable>::adopt(g_cancellable_new())})) {
  // Lengths are checked against what the server announces, so bodies arrive as sent.
  soup_session_remove_feature_by_type(session_->session.get(), SOUP_TYPE_CONTENT_DECODER);
  if (!ca_file.empty()) {
    GError* raw = nullptr;
    GTlsDatabase* database = g_tls_file_database_new(ca_file.c_str(), &raw);
    const ErrorPtr error(raw);
    if (database != nullptr) {
      const auto owned = ObjectPtr<GTlsDatabase>::adopt(database);
      soup_session_set_tls_database(session_->session.get(), owned.get());
    } else {
      std::fprintf(stderr, "[updater] cannot read the certificate authority %s: %s\n", ca_file.c_str(),
                   error ? error->message : "unknown error");
    }
  }
}

SoupHttpClient::~SoupHttpClient() { g_cancellable_cancel(session_->cancellable.get()); }

void SoupHttpClient::get(const std::string& url, plugins::updater::StreamHandlers handlers) {
  SoupMessage* message = soup_message_new("GET", url.c_str());
  if (message == nullptr) {
    handlers.done(Error{"not a web address: " + url});
    return;
  }
  auto& transfer = transfers_.emplace_back(std::make_unique<Transfer>(
      Transfer{this, std::move(handlers), ObjectPtr<SoupMessage>::adopt(message), ObjectPtr<GInputStream>()}));
  soup_session_send_async(session_->session.get(), message, G_PRIORITY_DEFAULT, session_->cancellable.get(),
                          Transfer::on_sent, transfer.get());
}

void SoupHttpClient::finished(Transfer* transfer) {
  transfers_.remove_if([transfer](const auto& held) { return held.get() == transfer; });
}

}  // namespace quillet::gtk
