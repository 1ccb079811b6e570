#pragma once

#include <filesystem>
#include <string_view>

#include "app/result.hpp"

namespace quillet::app {

// Writes `contents` beside `path` and renames it into place, so a crash leaves either the old
// file or the new one, never half of one. Creates the folder if needed.
Status replace_file(const std::filesystem::path& path, std::string_view contents);

}  // namespace quillet::app
