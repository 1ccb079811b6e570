#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quillet::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Stops the run with a report the fuzzer keeps as a crash input.
[[noreturn]] inline void broken(const char* what) {
  __builtin_printf("invariant broken: %s\n", what);
  __builtin_trap();
}

}  // namespace quillet::fuzz
