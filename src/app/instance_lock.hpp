#pragma once

#include <filesystem>
#include <optional>

#include "app/result.hpp"

namespace quillet::app {

// An exclusive hold on a data folder while this process runs on it: an advisory lock on a file
// in the folder, let go when the object goes away or the process ends (even by a crash).
class InstanceLock {
 public:
  // The lock, nothing if another process holds it, or an error if the lock file cannot be made.
  static Result<std::optional<InstanceLock>> try_acquire(const std::filesystem::path& folder);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

 private:
  explicit InstanceLock(int fd) noexcept : fd_(fd) {}
  void release() noexcept;
  int fd_ = -1;
};

inline constexpr const char* instance_lock_file_name = ".instance.lock";

}  // namespace quillet::app
