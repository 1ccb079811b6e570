#pragma once

#include <list>
#include <memory>
#include <string>

#include "plugins/updater/http_client.hpp"

namespace quillet::gtk {

// HTTP GETs for the updater on libsoup, asynchronous on the GLib main loop.
// With a CA file given, only that certificate authority is trusted (the test
// build's local server); otherwise the system's.
class SoupHttpClient final : public plugins::updater::HttpClient {
 public:
  explicit SoupHttpClient(const std::string& ca_file = {});
  ~SoupHttpClient() override;
  SoupHttpClient(const SoupHttpClient&) = delete;
  SoupHttpClient& operator=(const SoupHttpClient&) = delete;

  void get(const std::string& url, plugins::updater::StreamHandlers handlers) override;

  struct Transfer;

 private:
  void finished(Transfer* transfer);

  struct Session;
  std::unique_ptr<Session> session_;
  // Transfers live here until done; none outlives the client (its event loop has ended by then).
  std::list<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace quillet::gtk
