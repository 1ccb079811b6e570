#include "plugins/download/download_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quillet::plugins::download {
namespace {

constexpr std::size_t max_name_bytes = 200;
constexpr int max_tries = 9999;
constexpr std::string_view fallback_name = "download";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Cuts UTF-8 text to at most `limit` bytes without splitting a character.
std::string cut_utf8(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) --end;
  text.resize(end);
  return text;
}

}  // namespace

std::string safe_file_name(std::string_view suggested) {
  const auto slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (const char c : suggested) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20U || byte == 0x7FU) continue;
    name.push_back(c);
  }
  const auto first = name.find_first_not_of(". \t");
  name.erase(0, first == std::string::npos ? name.size() : first);
  name = cut_utf8(std::move(name), max_name_bytes);
  while (!name.empty() && is_blank(name.back())) name.pop_back();
  return name.empty() ? std::string(fallback_name) : name;
}

std::string numbered_file_name(std::string_view name, int n) {
  if (n <= 1) return std::string(name);
  const auto dot = name.rfind('.');
  const bool has_extension = dot != std::string_view::npos && dot > 0;
  const auto stem = has_extension ? name.substr(0, dot) : name;
  const auto extension = has_extension ? name.substr(dot) : std::string_view();
  return std::string(stem) + "-" + std::to_string(n) + std::string(extension);
}

Result<std::filesystem::path> create_unique_file(const std::filesystem::path& folder, std::string_view name) {
  const auto safe = safe_file_name(name);
  for (int n = 1; n <= max_tries; ++n) {
    auto path = folder / numbered_file_name(safe, n);
    // O_EXCL: made here and now, or the name is taken; never follows a link someone placed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) return Error{"cannot create " + path.string() + ": " + std::strerror(errno)};
  }
  return Error{"no free name for " + safe + " in " + folder.string()};
}

}  // namespace quillet::plugins::download
