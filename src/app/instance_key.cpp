#include "app/instance_key.hpp"

#include <cstdio>
#include <vector>

#include "assets/path_hash.hpp"

namespace quillet::app {
namespace {

// Bus names and application ids both cap the whole name at 255 characters.
constexpr std::size_t max_id_length = 255;

bool is_name_char(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The base id's elements with every other character made '_'; an element may not start with a
// digit, and empty ones ("a..b", a leading or trailing dot) are dropped.
std::vector<std::string> clean_elements(std::string_view base_id) {
  std::vector<std::string> elements;
  std::string current;
  const auto finish = [&] {
    if (current.empty()) return;
    if (is_digit(current.front())) current.insert(current.begin(), '_');
    elements.push_back(std::move(current));
    current.clear();
  };
  for (const char c : base_id) {
    if (c == '.') {
      finish();
    } else {
      current.push_back(is_name_char(c) ? c : '_');
    }
  }
  finish();
  return elements;
}

}  // namespace

std::string instance_application_id(std::string_view base_id, std::string_view data_folder) {
  char key[18];
  std::snprintf(key, sizeof key, "d%016llx", static_cast<unsigned long long>(assets::path_hash(data_folder)));

  std::string id;
  for (const auto& element : clean_elements(base_id)) {
    // Whole elements only, so a long base id is cut at a dot and its tail stays valid.
    if (id.size() + element.size() + 1 + sizeof key > max_id_length) break;
    id += element;
    id += '.';
  }
  if (id.empty()) id = "app.";
  return id + key;
}

std::filesystem::path canonical_data_folder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  std::error_code failed;
  auto resolved = std::filesystem::canonical(folder, failed);
  if (!failed) return resolved;
  return std::filesystem::absolute(folder, ignored).lexically_normal();
}

}  // namespace quillet::app
