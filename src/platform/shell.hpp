#pragma once

#include <filesystem>
#include <string>

#include "app/context.hpp"
#include "app/result.hpp"

namespace quillet::platform {

struct ShellOptions {
  bool automation = false;  // the program was started by WebKitWebDriver
  bool self_update = false;  // the portable edition replaces itself; packaged builds leave that to the package manager
  std::string updater_ca_file;  // test builds only: the one certificate authority the updater trusts
  std::filesystem::path program;  // this program's file as it was at start-up, which an update replaces
};

struct ShellExit {
  int status = 0;
  bool restart = false;  // a fresh instance is to start once this one is torn down
};

// What each platform implements: builds the shell from the context and the plugin wiring
// (app/plugin_wiring.hpp) over the platform's own services, opens the main window and runs the
// event loop on this (the main) thread until the program is told to end. If a program already
// runs on the same data folder, that one is asked to bring its window to the front and this
// returns status 0.
Result<ShellExit> run_shell(const app::AppContext& context, const ShellOptions& options);

// The running executable's file, even if it was started through a relative path or a link.
std::filesystem::path current_program();

// Starts `program` with this process's arguments, detached from this process. Pass the path
// current_program() gave at start-up: once an update has replaced the file, the running image
// no longer has a name.
Status start_new_instance(const std::filesystem::path& program, char** argv);

}  // namespace quillet::platform
