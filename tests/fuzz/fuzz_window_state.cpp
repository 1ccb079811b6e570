// Any window-state file: it is read or refused, and what was read is written back and read again
// unchanged, so a state file never drifts across starts.
#include "fuzz_input.hpp"
#include "plugins/window_state/window_state.hpp"

using namespace quillet::plugins::window_state;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = parse_state_file(quillet::fuzz::as_text(data, size));
  if (!parsed.ok()) return 0;
  const auto again = parse_state_file(serialize_state_file(*parsed));
  if (!again.ok()) quillet::fuzz::broken("a written state file cannot be read back");
  if (*again != *parsed) quillet::fuzz::broken("a state file changed on its way through writing");
  return 0;
}
