#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "app/result.hpp"

namespace quillet::plugins::updater {

// Streams the body of one GET to the handlers, on the event loop.
struct StreamHandlers {
  // The status line and the announced length, if any; an error stops the transfer.
  std::function<Status(unsigned status, std::optional<std::uint64_t> length)> response;
  // Each received piece in order; an error stops the transfer.
  std::function<Status(std::span<const std::uint8_t> chunk)> chunk;
  // Exactly once: success after the whole body, or the first error (its own or a handler's).
  std::function<void(Status)> done;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual void get(const std::string& url, StreamHandlers handlers) = 0;
};

}  // namespace quillet::plugins::updater
