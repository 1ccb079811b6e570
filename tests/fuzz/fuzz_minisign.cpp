// Any text given as a minisign key or signature, as a file or as the base64 the settings and
// manifests carry: it is read or refused with a message. The first byte picks the reader.
#include "fuzz_input.hpp"
#include "plugins/updater/minisign.hpp"

using namespace quillet::plugins::updater;

namespace {

template <typename T>
void expect_message(const quillet::Result<T>& result) {
  if (!result.ok() && result.error().message.empty()) quillet::fuzz::broken("a refusal without a message");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto text = quillet::fuzz::as_text(data + 1, size - 1);
  switch (data[0] & 3U) {
    case 0:
      expect_message(parse_public_key_file(text));
      break;
    case 1:
      expect_message(parse_public_key_setting(text));
      break;
    case 2:
      expect_message(parse_signature_file(text));
      break;
    default:
      expect_message(parse_signature_setting(text));
      break;
  }
  return 0;
}
