#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/result.hpp"

namespace quillet::plugins::download {

// The name a page suggested, made safe to use inside the download folder: its last path
// component only, without control characters, leading dots or surrounding blanks, at most
// 200 bytes; "download" when nothing usable is left.
std::string safe_file_name(std::string_view suggested);

// The name for the n-th try (n from 1): "name.csv", then "name-2.csv", "name-3.csv"…
std::string numbered_file_name(std::string_view name, int n);

// Creates a new, empty file for `name` in `folder`, exclusively: an existing file is never
// touched, the next numbered name is tried instead. The path of the file made.
Result<std::filesystem::path> create_unique_file(const std::filesystem::path& folder, std::string_view name);

}  // namespace quillet::plugins::download
