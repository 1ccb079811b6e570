#include <glib.h>

#include <string>

#include "platform/gtk/glib_ptr.hpp"
#include "platform/shell.hpp"

namespace quillet::platform {

std::filesystem::path current_program() {
  const gtk::CharPtr self(g_file_read_link("/proc/self/exe", nullptr));
  return self ? std::filesystem::path(self.get()) : std::filesystem::path();
}

Status start_new_instance(const std::filesystem::path& path, char** argv) {
  // Started from the program file, which an update may have replaced since this process began.
  std::string program = path.empty() ? std::string(argv[0]) : path.string();
  char* const original = argv[0];
  argv[0] = program.data();
  GError* raw = nullptr;
  const bool spawned = g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &raw);
  argv[0] = original;
  const gtk::ErrorPtr error(raw);
  if (!spawned) return Error{std::string("cannot start a new instance: ") + (error ? error->message : "unknown error")};
  return ok_status();
}

}  // namespace quillet::platform
