#include "platform/gtk/single_instance.hpp"

#include <cstdio>

#include "app/instance_key.hpp"

namespace quillet::gtk {
namespace {

std::filesystem::path canonical_folder(const std::filesystem::path& folder) {
  // The folder is made first, so that the same folder reached through a link or a relative
  // path resolves to one name; if that fails the lexical form still keys the common case.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  std::error_code failed;
  auto resolved = std::filesystem::canonical(folder, failed);
  if (!failed) return resolved;
  return std::filesystem::absolute(folder, ignored).lexically_normal();
}

}  // namespace

SingleInstance::SingleInstance(const std::string& base_id, const std::filesystem::path& data_folder) {
  const auto folder = canonical_folder(data_folder);
  const auto id = app::instance_application_id(base_id, folder.string());
  if (!register_on_bus(id)) return;

  // The lock also guards the folder against a program that has no session bus, or another one.
  auto lock = app::InstanceLock::try_acquire(folder);
  if (!lock) {
    std::fprintf(stderr, "[instance] %s; running without the data folder lock\n", lock.error().message.c_str());
    return;
  }
  if (!lock->has_value()) {
    primary_ = false;
    return;
  }
  lock_ = std::move(*lock);
}

bool SingleInstance::register_on_bus(const std::string& id) {
  if (!g_application_id_is_valid(id.c_str())) {
    std::fprintf(stderr, "[instance] \"%s\" is no valid application id; the data folder lock alone applies\n",
                 id.c_str());
    return true;
  }
  application_ = ObjectPtr<GtkApplication>::adopt(gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  GApplication* application = G_APPLICATION(application_.get());
  GError* raw = nullptr;
  const bool registered = g_application_register(application, nullptr, &raw) != FALSE;
  const ErrorPtr error(raw);
  if (!registered) {
    std::fprintf(stderr, "[instance] the session bus refused the program's name (%s); the data folder lock alone applies\n",
                 error ? error->message : "unknown error");
    application_.reset();
    return true;
  }
  // Registered without a connection: there is no session bus, so the name means nothing.
  if (g_application_get_dbus_connection(application) == nullptr) {
    application_.reset();
    return true;
  }
  if (g_application_get_is_remote(application)) {
    // Sent asynchronously: flushed before this process ends, or the request could be lost.
    g_application_activate(application);
    GError* flush_raw = nullptr;
    g_dbus_connection_flush_sync(g_application_get_dbus_connection(application), nullptr, &flush_raw);
    const ErrorPtr flush_error(flush_raw);
    if (flush_error) std::fprintf(stderr, "[instance] cannot reach the running program: %s\n", flush_error->message);
    reached_other_ = !flush_error;
    primary_ = false;
    return false;
  }
  bus_name_ = id;
  activate_signal_ = SignalConnection(application, "activate", G_CALLBACK(on_activate_signal), this);
  return true;
}

void SingleInstance::on_activate_signal(GApplication*, gpointer self) {
  auto& instance = *static_cast<SingleInstance*>(self);
  if (instance.activate_) instance.activate_();
}

void SingleInstance::release_bus_name() noexcept {
  if (bus_name_.empty() || !application_) return;
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application_.get()));
  if (bus == nullptr) return;
  // Waited for: a restarted program, started right after this returns, must find the name free.
  GError* raw = nullptr;
  const VariantPtr reply(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "ReleaseName",
                                                g_variant_new("(s)", bus_name_.c_str()), G_VARIANT_TYPE("(u)"),
                                                G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &raw));
  const ErrorPtr error(raw);
  if (error) std::fprintf(stderr, "[instance] cannot give up the program's name: %s\n", error->message);
  bus_name_.clear();
}

SingleInstance::~SingleInstance() {
  activate_signal_.disconnect();
  release_bus_name();
  application_.reset();
  lock_.reset();
}

}  // namespace quillet::gtk
