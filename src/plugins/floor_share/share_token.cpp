#include "plugins/floor_share/share_token.hpp"

#include <sodium.h>

#include <array>

namespace quillet::plugins::floor_share {

ShareToken ShareToken::generate() {
  std::array<unsigned char, byte_count> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  std::array<char, text_length + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), bytes.data(), bytes.size());
  sodium_memzero(bytes.data(), bytes.size());
  return ShareToken(std::string(hex.data(), text_length));
}

bool ShareToken::accepts(std::string_view presented) const noexcept {
  if (presented.size() != text_.size()) return false;
  return sodium_memcmp(presented.data(), text_.data(), text_.size()) == 0;
}

}  // namespace quillet::plugins::floor_share
