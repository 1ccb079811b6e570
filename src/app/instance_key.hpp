#pragma once

#include <string>
#include <string_view>

namespace quillet::app {

// The application id under which one data folder's program is unique on the session bus: the
// base id, made a valid bus name, and an element from a stable hash of the data folder's
// canonical path. Programs on different data folders get different ids and run side by side.
std::string instance_application_id(std::string_view base_id, std::string_view data_folder);

}  // namespace quillet::app
