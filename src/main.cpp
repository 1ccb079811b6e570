// Start-up of the program: build the application context on its own thread, build the shell
// and run it.

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "app/build_settings.hpp"
#include "app/construction_thread.hpp"
#include "app/context.hpp"
#include "assets/bundle_table.hpp"
#include "platform/shell.hpp"

extern "C" const unsigned char quillet_window_icon_rgba[];

namespace quillet::assets {
const BundleTable& app_bundle();
}

namespace {

constexpr bool devtools = QUILLET_DEVTOOLS != 0;

}  // namespace

int main(int argc, char** argv) {
  using namespace quillet;

  platform::ShellOptions options;
  options.self_update = QUILLET_SELF_UPDATE != 0;
  // Named now: after an update has replaced the file, this process's own image has no name.
  options.program = platform::current_program();
  options.updater_ca_file = QUILLET_UPDATER_CA_FILE;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--automation") {
      options.automation = true;
    } else {
      std::fprintf(stderr, "quillet takes no arguments (got \"%s\")\n", argv[i]);
      return 2;
    }
  }

  constexpr std::size_t icon_bytes = app::window_icon_side * app::window_icon_side * 4;
  const app::AppContext context = app::construct_on_thread([] {
    return app::build_context(app::build_settings(), assets::app_bundle(), std::span(quillet_window_icon_rgba, icon_bytes), devtools);
  });

  const auto ended = platform::run_shell(context, options);
  if (!ended) {
    std::fprintf(stderr, "error while running Quillet: %s\n", ended.error().message.c_str());
    return EXIT_FAILURE;
  }
  // The window, web view and their processes are gone and the data folder is given up (its bus
  // name and lock): a fresh instance can start cleanly.
  if (ended->restart) {
    if (const auto started = platform::start_new_instance(options.program, argv); !started) {
      std::fprintf(stderr, "[process] %s\n", started.error().message.c_str());
      return EXIT_FAILURE;
    }
  }
  return ended->status;
}
