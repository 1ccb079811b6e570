#include "plugins/updater/archive.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace quillet::plugins::updater {
namespace {

constexpr std::size_t block = 512;

struct GzCloser {
  void operator()(gzFile file) const noexcept { gzclose(file); }
};
using GzFile = std::unique_ptr<std::remove_pointer_t<gzFile>, GzCloser>;

Error damaged() { return Error{"the update archive is damaged"}; }

// Reads exactly `size` bytes; false on an error or a short archive.
bool read_exact(gzFile file, std::uint8_t* into, std::size_t size) {
  while (size > 0) {
    const int got = gzread(file, into, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 20)));
    if (got <= 0) return false;
    into += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

std::string field(const std::array<std::uint8_t, block>& header, std::size_t at, std::size_t length) {
  std::string text(reinterpret_cast<const char*>(header.data() + at), length);
  if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

// Octal numbers as tar writes them, padded with blanks or NULs.
bool octal(const std::string& text, std::uint64_t& value) {
  value = 0;
  bool any = false;
  for (const char c : text) {
    if (c == ' ') {
      if (any) break;
      continue;
    }
    if (c < '0' || c > '7' || value > (std::uint64_t{1} << 60)) return false;
    value = value * 8 + static_cast<std::uint64_t>(c - '0');
    any = true;
  }
  return any;
}

bool is_program(std::string name) {
  while (name.starts_with("./")) name.erase(0, 2);
  return name == program_member;
}

}  // namespace

Status extract_program(const std::filesystem::path& archive, const ChunkSink& sink) {
  const GzFile file(gzopen(archive.c_str(), "rb"));
  if (!file) return Error{"cannot open the update archive"};
  std::array<std::uint8_t, block> header{};
  std::vector<std::uint8_t> buffer(64 * 1024);
  while (read_exact(file.get(), header.data(), block)) {
    if (std::all_of(header.begin(), header.end(), [](std::uint8_t b) { return b == 0; })) break;  // end of archive
    std::uint64_t size = 0;
    if (!octal(field(header, 124, 12), size) || size > max_program_bytes) return damaged();
    const char type = static_cast<char>(header[156]);
    const std::string prefix = field(header, 257, 6) == "ustar" ? field(header, 345, 155) : std::string();
    const std::string name = prefix.empty() ? field(header, 0, 100) : prefix + "/" + field(header, 0, 100);
    const bool wanted = (type == '0' || type == '\0') && is_program(name);
    std::uint64_t left = (size + block - 1) / block * block;  // members are padded to whole blocks
    std::uint64_t payload = size;
    while (left > 0) {
      const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
      if (!read_exact(file.get(), buffer.data(), step)) return damaged();
      if (wanted && payload > 0) {
        const std::size_t useful = static_cast<std::size_t>(std::min<std::uint64_t>(payload, step));
        if (auto written = sink(std::span(buffer.data(), useful)); !written) return written;
        payload -= useful;
      }
      left -= step;
    }
    if (wanted) return ok_status();
  }
  int code = Z_OK;
  gzerror(file.get(), &code);
  if (code != Z_OK && code != Z_STREAM_END) return damaged();
  return Error{"the update archive holds no quillet program"};
}

}  // namespace quillet::plugins::updater
