// Any body a release server can answer with: it is a release or an error with a message.
#include "fuzz_input.hpp"
#include "plugins/updater/manifest.hpp"

using namespace quillet::plugins::updater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto release = parse_manifest(quillet::fuzz::as_text(data, size), "linux-x86_64");
  if (!release.ok()) {
    if (release.error().message.empty()) quillet::fuzz::broken("a refused manifest without a message");
    return 0;
  }
  if (release->version.empty() || release->url.empty() || release->signature.empty()) {
    quillet::fuzz::broken("a release without its version, address or signature");
  }
  return 0;
}
