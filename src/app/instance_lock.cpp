#include "app/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace quillet::app {

Result<std::optional<InstanceLock>> InstanceLock::try_acquire(const std::filesystem::path& folder) {
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) return Error{"cannot create " + folder.string() + ": " + made.message()};
  const auto file = folder / instance_lock_file_name;
  // Close-on-exec: neither the web engine's helper processes nor a restarted instance inherit it.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Error{"cannot open " + file.string() + ": " + std::strerror(errno)};
  InstanceLock lock(fd);
  int locked = 0;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return std::optional<InstanceLock>(std::move(lock));
  if (errno == EWOULDBLOCK) return std::optional<InstanceLock>();
  return Error{"cannot lock " + file.string() + ": " + std::strerror(errno)};
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

InstanceLock::~InstanceLock() { release(); }

void InstanceLock::release() noexcept {
  // Closing the only descriptor of the open file lets go of the lock.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace quillet::app
