#include "platform/gtk/time_sync.hpp"

#include <memory>

namespace quillet::gtk {
namespace {

using plugins::clock::SyncState;

constexpr int call_timeout_ms = 3000;

struct PendingRead {
  std::function<void(SyncState)> done;
  ObjectPtr<GCancellable> cancellable;
};

void on_property(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<PendingRead> pending(static_cast<PendingRead*>(data));
  GError* raw = nullptr;
  const VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
  const ErrorPtr error(raw);
  if (!reply) {
    pending->done(SyncState::unknown);
    return;
  }
  GVariant* boxed = nullptr;
  g_variant_get(reply.get(), "(v)", &boxed);
  const VariantPtr value(boxed);
  if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN)) {
    pending->done(SyncState::unknown);
    return;
  }
  pending->done(g_variant_get_boolean(value.get()) ? SyncState::synchronized : SyncState::not_synchronized);
}

void on_bus(GObject* /*source*/, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingRead> pending(static_cast<PendingRead*>(data));
  GError* raw = nullptr;
  const auto bus = ObjectPtr<GDBusConnection>::adopt(g_bus_get_finish(result, &raw));
  const ErrorPtr error(raw);
  if (!bus) {
    pending->done(SyncState::unknown);
    return;
  }
  GCancellable* cancellable = pending->cancellable.get();
  g_dbus_connection_call(bus.get(), "org.freedesktop.timedate1", "/org/freedesktop/timedate1",
                         "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", "org.freedesktop.timedate1", "NTPSynchronized"), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, cancellable, on_property, pending.release());
}

}  // namespace

SystemClockSync::~SystemClockSync() { g_cancellable_cancel(cancellable_.get()); }

void SystemClockSync::read(std::function<void(SyncState)> done) {
  auto pending = std::make_unique<PendingRead>(PendingRead{std::move(done), ObjectPtr<GCancellable>::add_ref(cancellable_.get())});
  GCancellable* cancellable = pending->cancellable.get();
  g_bus_get(G_BUS_TYPE_SYSTEM, cancellable, on_bus, pending.release());
}

}  // namespace quillet::gtk
