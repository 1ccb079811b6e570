#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillet::app {

// The application id under which one data folder's program is unique on the session bus: the
// base id, made a valid bus name, and an element from a stable hash of the data folder's
// canonical path. Programs on different data folders get different ids and run side by side.
std::string instance_application_id(std::string_view base_id, std::string_view data_folder);

// The one name of a data folder however it is reached (through a link, a relative path, a
// trailing slash). The folder is made first, so that it can be resolved; if that fails its
// lexical form still names the common case.
std::filesystem::path canonical_data_folder(const std::filesystem::path& folder);

}  // namespace quillet::app
