#pragma once

#include <gio/gio.h>

#include "platform/gtk/glib_ptr.hpp"
#include "plugins/clock/clock_plugin.hpp"

namespace quillet::gtk {

// Reads the time-date service's synchronisation flag (systemd-timedated's NTPSynchronized) on the
// system bus. The service starts on demand; one that is missing or slow reads as unknown.
class SystemClockSync final : public plugins::clock::ClockSyncSource {
 public:
  SystemClockSync() = default;
  ~SystemClockSync() override;
  SystemClockSync(const SystemClockSync&) = delete;
  SystemClockSync& operator=(const SystemClockSync&) = delete;

  void read(std::function<void(plugins::clock::SyncState)> done) override;

 private:
  ObjectPtr<GCancellable> cancellable_ = ObjectPtr<GCancellable>::adopt(g_cancellable_new());
};

}  // namespace quillet::gtk
