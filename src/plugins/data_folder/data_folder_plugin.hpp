#pragma once

#include <filesystem>

#include "app/result.hpp"
#include "bridge/router.hpp"

namespace quillet::plugins::data_folder {

// The name of the file the check writes and removes; nothing else in the folder is touched.
inline constexpr const char* probe_file_name = ".write-check";

// Writes a small file in `folder`, flushes it to the disk, reads it back and removes it. An error
// says in words what failed, for a user who has to fix it before an event.
Status probe_writable(const std::filesystem::path& folder);

// "plugin:data-folder|check_writable" → {"writable": bool, "message": text or null}; it takes no
// arguments, so the page cannot name another folder.
void register_data_folder_plugin(bridge::Router& router, std::filesystem::path folder);

}  // namespace quillet::plugins::data_folder
