#pragma once

#include <gio/gio.h>

#include <string>

#include "platform/gtk/glib_ptr.hpp"
#include "plugins/notification/notification_plugin.hpp"

namespace quillet::gtk {

// Posts notifications to the freedesktop notification service on the session bus.
class DesktopNotifications final : public plugins::notification::NotificationSink {
 public:
  // Connects to the session bus at once, so the first alert does not wait for the connection.
  explicit DesktopNotifications(std::string app_name);
  ~DesktopNotifications() override;
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  void post(const plugins::notification::Notification& notification, std::function<void(Status)> done) override;
  // The desktop has no notification permission: every program may post, so both answer granted.
  void permission(std::function<void(plugins::notification::Permission)> done) override;
  void request_permission(std::function<void(plugins::notification::Permission)> done) override;

 private:
  static void on_bus_ready(GObject* source, GAsyncResult* result, gpointer self);

  std::string app_name_;
  ObjectPtr<GCancellable> cancellable_ = ObjectPtr<GCancellable>::adopt(g_cancellable_new());
  // Held for the whole run: GIO keeps the shared connection only while someone holds it.
  ObjectPtr<GDBusConnection> bus_;
};

}  // namespace quillet::gtk
