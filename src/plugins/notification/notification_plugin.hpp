#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/result.hpp"
#include "bridge/router.hpp"

namespace quillet::plugins::notification {

// What the system shows: the page's title as the summary, its body, and
// whether the alert asks for the default sound.
struct Notification {
  std::string summary;
  std::string body;
  bool sound = false;
};

// Reads "plugin:notification|notify" arguments: {"options": {"title", "body"?, "sound"?}}.
Result<Notification> notification_from_args(const nlohmann::json& args);

// Whether the system lets this program show notifications; `prompt` means the user has not been asked yet.
enum class Permission { granted, denied, prompt };

// "granted", "denied" or "prompt", as the page reads a permission.
std::string_view permission_name(Permission permission);

// The system's notification service.
class NotificationSink {
 public:
  virtual ~NotificationSink() = default;
  virtual void post(const Notification& notification, std::function<void(Status)> done) = 0;
  // What the system allows now, without asking the user.
  virtual void permission(std::function<void(Permission)> done) = 0;
  // Asks the user, where the system wants that, and answers what the system allows then.
  virtual void request_permission(std::function<void(Permission)> done) = 0;
};

// The permission commands answer what the sink says: the page never asks the system itself.
void register_notification_plugin(bridge::Router& router, NotificationSink& sink);

}  // namespace quillet::plugins::notification
