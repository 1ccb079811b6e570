#include "platform/gtk/desktop_notifications.hpp"

#include <memory>

namespace quillet::gtk {
namespace {

constexpr int call_timeout_ms = 5000;

struct PendingPost {
  std::function<void(Status)> done;
};

void on_notified(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<PendingPost> pending(static_cast<PendingPost*>(data));
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
  const ErrorPtr error(raw);
  if (reply == nullptr) {
    pending->done(Error{std::string("the notification service refused: ") + (error ? error->message : "no answer")});
    return;
  }
  g_variant_unref(reply);
  pending->done(ok_status());
}

}  // namespace

DesktopNotifications::DesktopNotifications(std::string app_name) : app_name_(std::move(app_name)) {
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), &DesktopNotifications::on_bus_ready, this);
}

DesktopNotifications::~DesktopNotifications() { g_cancellable_cancel(cancellable_.get()); }

void DesktopNotifications::on_bus_ready(GObject* /*source*/, GAsyncResult* result, gpointer self) {
  GError* raw = nullptr;
  auto bus = ObjectPtr<GDBusConnection>::adopt(g_bus_get_finish(result, &raw));
  const ErrorPtr error(raw);
  // Cancelled means the object is gone; any other failure is met again, and reported, by post().
  if (!bus) return;
  static_cast<DesktopNotifications*>(self)->bus_ = std::move(bus);
}

void DesktopNotifications::post(const plugins::notification::Notification& notification,
                                std::function<void(Status)> done) {
  GError* raw = nullptr;
  // The bus connection is shared by the process and cached by GIO after the first call.
  auto bus = ObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  const ErrorPtr error(raw);
  if (!bus) {
    done(Error{std::string("no session bus for notifications: ") + (error ? error->message : "unknown error")});
    return;
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (notification.sound) g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string("message-new-instant"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("quillet"));
  GVariant* parameters =
      g_variant_new("(susssasa{sv}i)", app_name_.c_str(), 0U, "", notification.summary.c_str(),
                    notification.body.c_str(), nullptr, &hints, -1);
  auto pending = std::make_unique<PendingPost>(PendingPost{std::move(done)});
  g_dbus_connection_call(bus.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications", "Notify", parameters, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, cancellable_.get(), on_notified, pending.release());
}

void DesktopNotifications::permission(std::function<void(plugins::notification::Permission)> done) {
  done(plugins::notification::Permission::granted);
}

void DesktopNotifications::request_permission(std::function<void(plugins::notification::Permission)> done) {
  done(plugins::notification::Permission::granted);
}

}  // namespace quillet::gtk
