#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillet::plugins::floor_share {

// The secret of one sharing session: 128 random bits as 32 lowercase hex digits. The floor page
// carries it in its address's fragment and presents it on every data request.
class ShareToken {
 public:
  static constexpr std::size_t byte_count = 16;
  static constexpr std::size_t text_length = byte_count * 2;

  static ShareToken generate();

  const std::string& text() const noexcept { return text_; }

  // Compared in constant time; a text of another length is refused without comparing.
  bool accepts(std::string_view presented) const noexcept;

 private:
  explicit ShareToken(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace quillet::plugins::floor_share
