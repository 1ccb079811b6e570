#include "platform/gtk/single_instance.hpp"

#include <cstdio>

#include "app/instance_key.hpp"

namespace quillet::gtk {
namespace {

constexpr int release_timeout_ms = 2000;

}  // namespace

SingleInstance::SingleInstance(const std::string& base_id, const std::filesystem::path& data_folder) {
  const auto folder = app::canonical_data_folder(data_folder);
  register_on_bus(app::instance_application_id(base_id, folder.string()));
  if (!primary_) return;

  // The lock also keeps out a program on this folder that has no session bus, or another one.
  auto lock = app::InstanceLock::try_acquire(folder);
  if (!lock) {
    std::fprintf(stderr, "[instance] %s; running without the data folder lock\n", lock.error().message.c_str());
  } else if (!lock->has_value()) {
    primary_ = false;
    return;
  } else {
    lock_ = std::move(*lock);
  }
  activate_signal_ = SignalConnection(application_.get(), "activate", G_CALLBACK(on_activate_signal), this);
}

void SingleInstance::register_on_bus(const std::string& id) {
  if (!g_application_id_is_valid(id.c_str())) {
    std::fprintf(stderr, "[instance] \"%s\" is no valid application id; the data folder lock alone applies\n",
                 id.c_str());
    register_locally();
    return;
  }
  application_ = ObjectPtr<GtkApplication>::adopt(gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  GApplication* application = G_APPLICATION(application_.get());
  GError* raw = nullptr;
  const bool registered = g_application_register(application, nullptr, &raw) != FALSE;
  const ErrorPtr error(raw);
  if (!registered) {
    std::fprintf(stderr, "[instance] the session bus refused the program's name (%s); the data folder lock alone applies\n",
                 error ? error->message : "unknown error");
    register_locally();
    return;
  }
  // Without a session bus the application registers as a lone one, and only the lock applies.
  GDBusConnection* bus = g_application_get_dbus_connection(application);
  if (bus == nullptr) return;
  if (g_application_get_is_remote(application)) {
    // Running it as a remote sends the activation (with the launcher's startup id, so the running
    // program can end the launch feedback), waits until it has left and leaves the bus cleanly.
    g_application_run(application, 0, nullptr);
    primary_ = false;
    reached_other_ = true;
    return;
  }
  bus_ = ObjectPtr<GDBusConnection>::add_ref(bus);
  bus_name_ = id;
}

void SingleInstance::register_locally() {
  application_ = ObjectPtr<GtkApplication>::adopt(gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE));
  GError* raw = nullptr;
  g_application_register(G_APPLICATION(application_.get()), nullptr, &raw);
  const ErrorPtr error(raw);
  if (error) std::fprintf(stderr, "[instance] %s\n", error->message);
}

void SingleInstance::on_activate_signal(GApplication*, gpointer self) {
  auto& instance = *static_cast<SingleInstance*>(self);
  if (instance.activate_) instance.activate_();
}

void SingleInstance::run() {
  GApplication* application = G_APPLICATION(application_.get());
  // Held for the loop: it runs until quit(), not until some count of windows falls to zero.
  g_application_hold(application);
  g_application_run(application, 0, nullptr);
  g_application_release(application);
}

void SingleInstance::quit() { g_application_quit(G_APPLICATION(application_.get())); }

void SingleInstance::release_bus_name() noexcept {
  if (!bus_) return;
  // Waited for: a restarted program, started right after this returns, must find the name free.
  // (The application's own release, if it has sent one, goes first on the same connection.)
  GError* raw = nullptr;
  const VariantPtr reply(g_dbus_connection_call_sync(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                     "org.freedesktop.DBus", "ReleaseName",
                                                     g_variant_new("(s)", bus_name_.c_str()), G_VARIANT_TYPE("(u)"),
                                                     G_DBUS_CALL_FLAGS_NONE, release_timeout_ms, nullptr, &raw));
  const ErrorPtr error(raw);
  if (error) std::fprintf(stderr, "[instance] cannot give up the program's name: %s\n", error->message);
  bus_.reset();
  bus_name_.clear();
}

SingleInstance::~SingleInstance() {
  activate_signal_.disconnect();
  application_.reset();
  release_bus_name();
  lock_.reset();
}

}  // namespace quillet::gtk
