#include "plugins/updater/install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace quillet::plugins::updater {
namespace {

namespace fs = std::filesystem;

Error system_error(const std::string& what) { return Error{what + ": " + std::strerror(errno)}; }

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const noexcept { return fd_; }
  // Closes now, reporting the failure that a deferred close would hide.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Removes the scratch file unless it was handed on.
class ScratchGuard {
 public:
  explicit ScratchGuard(fs::path path) : path_(std::move(path)) {}
  ScratchGuard(const ScratchGuard&) = delete;
  ScratchGuard& operator=(const ScratchGuard&) = delete;
  ~ScratchGuard() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  void release() { path_.clear(); }

 private:
  fs::path path_;
};

Result<std::pair<fs::path, int>> make_scratch(const fs::path& program) {
  std::string name = (program.parent_path() / (std::string(scratch_prefix) + "XXXXXX")).string();
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return system_error("cannot write beside " + program.string());
  return std::pair{fs::path(name), fd};
}

Status write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return system_error("cannot write the new program");
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return ok_status();
}

Status sync_folder(const fs::path& folder) {
  const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0 || ::fsync(fd.get()) != 0) return system_error("cannot flush " + folder.string());
  return ok_status();
}

}  // namespace

Status check_writable_beside(const fs::path& program) {
  const fs::path folder = program.parent_path();
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return system_error("cannot install the update into " + folder.string());
  }
  return ok_status();
}

Result<fs::path> create_scratch_beside(const fs::path& program) {
  auto scratch = make_scratch(program);
  if (!scratch) return scratch.error();
  ::close(scratch->second);
  return scratch->first;
}

void remove_stale_scratch(const fs::path& program) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(program.parent_path(), ignored)) {
    if (entry.path().filename().string().starts_with(scratch_prefix)) fs::remove(entry.path(), ignored);
  }
}

Status install_from_archive(const fs::path& archive, const fs::path& program, const InstallHooks& hooks) {
  if (auto writable = check_writable_beside(program); !writable) return writable;
  auto scratch = make_scratch(program);
  if (!scratch) return scratch.error();
  ScratchGuard guard(scratch->first);
  FileDescriptor fd(scratch->second);

  std::uint64_t size = 0;
  auto extracted = extract_program(archive, [&](std::span<const std::uint8_t> chunk) {
    size += chunk.size();
    return write_all(fd.get(), chunk);
  });
  if (!extracted) return extracted;
  if (size == 0) return Error{"the update archive holds an empty program"};
  if (::fchmod(fd.get(), 0755) != 0) return system_error("cannot make the new program executable");
  if (::fsync(fd.get()) != 0) return system_error("cannot flush the new program");
  if (!fd.close()) return system_error("cannot write the new program");

  if (hooks.before_rename) hooks.before_rename();
  if (::rename(scratch->first.c_str(), program.c_str()) != 0) {
    return system_error("cannot replace " + program.string());
  }
  guard.release();
  // The new name is durable only once the folder itself is flushed.
  return sync_folder(program.parent_path());
}

}  // namespace quillet::plugins::updater
