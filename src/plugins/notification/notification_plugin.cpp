#include "plugins/notification/notification_plugin.hpp"

namespace quillet::plugins::notification {
namespace {

constexpr std::size_t max_text = 64 * 1024;

nlohmann::json named(Permission permission) { return std::string(permission_name(permission)); }

}  // namespace

std::string_view permission_name(Permission permission) {
  switch (permission) {
    case Permission::granted:
      return "granted";
    case Permission::denied:
      return "denied";
    case Permission::prompt:
      return "prompt";
  }
  return "prompt";
}

Result<Notification> notification_from_args(const nlohmann::json& args) {
  const auto options = args.find("options");
  if (options == args.end() || !options->is_object()) return Error{"notify needs options"};
  const auto title = options->find("title");
  if (title == options->end() || !title->is_string()) return Error{"notify needs a title"};
  Notification notification{title->get<std::string>(), {}, false};
  if (const auto body = options->find("body"); body != options->end() && !body->is_null()) {
    if (!body->is_string()) return Error{"the notification body must be text"};
    notification.body = body->get<std::string>();
  }
  if (const auto sound = options->find("sound"); sound != options->end() && sound->is_string()) {
    notification.sound = sound->get<std::string>() == "default";
  }
  if (notification.summary.size() > max_text || notification.body.size() > max_text) {
    return Error{"the notification text is too long"};
  }
  return notification;
}

void register_notification_plugin(bridge::Router& router, NotificationSink& sink) {
  router.add("notification", "notify", [&sink](const nlohmann::json& args, bridge::Reply reply) {
    auto notification = notification_from_args(args);
    if (!notification) {
      reply(notification.error());
      return;
    }
    sink.post(*notification, [reply = std::move(reply)](Status posted) {
      if (posted) {
        reply(nlohmann::json(nullptr));
      } else {
        reply(posted.error());
      }
    });
  });
  router.add("notification", "is_permission_granted", [&sink](const nlohmann::json&, bridge::Reply reply) {
    sink.permission([reply = std::move(reply)](Permission permission) {
      reply(nlohmann::json(permission == Permission::granted));
    });
  });
  router.add("notification", "permission_state", [&sink](const nlohmann::json&, bridge::Reply reply) {
    sink.permission([reply = std::move(reply)](Permission permission) { reply(named(permission)); });
  });
  router.add("notification", "request_permission", [&sink](const nlohmann::json&, bridge::Reply reply) {
    sink.request_permission([reply = std::move(reply)](Permission permission) { reply(named(permission)); });
  });
  router.add("notification", "check_permissions", [&sink](const nlohmann::json&, bridge::Reply reply) {
    sink.permission([reply = std::move(reply)](Permission permission) {
      reply(nlohmann::json{{"display", named(permission)}});
    });
  });
  // Scheduling, channels, actions and the lists of shown notifications belong
  // to mobile systems; here they fail with a message.
  for (const char* command : {"batch", "cancel", "create_channel", "delete_channel", "get_active", "get_pending",
                              "list_channels", "register_action_types", "register_listener", "remove_active",
                              "show"}) {
    router.add("notification", command, [command](const nlohmann::json&, bridge::Reply reply) {
      reply(bridge::unsupported(std::string("plugin:notification|") + command));
    });
  }
}

}  // namespace quillet::plugins::notification
