#pragma once

#include <filesystem>
#include <functional>

#include "app/result.hpp"
#include "plugins/updater/archive.hpp"

namespace quillet::plugins::updater {

// Files this updater writes beside the program start with this prefix, so that
// leftovers of an interrupted update can be recognised and removed.
inline constexpr std::string_view scratch_prefix = ".quillet-update-";

// An error when the program's folder cannot take new files (nothing is changed).
Status check_writable_beside(const std::filesystem::path& program);

// A new empty scratch file beside the program, for a download.
Result<std::filesystem::path> create_scratch_beside(const std::filesystem::path& program);

// Removes scratch files left beside the program by an update that never finished.
void remove_stale_scratch(const std::filesystem::path& program);

struct InstallHooks {
  // Runs after the new program is written and flushed, before it replaces the old one.
  std::function<void()> before_rename;
};

// Replaces `program` with the program member of `archive`: the new program is
// written beside the old one, flushed, renamed over it and the folder flushed,
// so the program file is always either the whole old or the whole new one.
// A running process keeps its old image.
Status install_from_archive(const std::filesystem::path& archive, const std::filesystem::path& program,
                            const InstallHooks& hooks = {});

}  // namespace quillet::plugins::updater
