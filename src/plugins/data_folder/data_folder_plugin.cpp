#include "plugins/data_folder/data_folder_plugin.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

namespace quillet::plugins::data_folder {
namespace {

constexpr std::string_view probe_text = "quillet write check\n";

Error failed(std::string_view what, int error_number) {
  return Error{std::string(what) + ": " + std::strerror(error_number)};
}

// Closes the descriptor on every path out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

Status write_and_read_back(const std::filesystem::path& probe) {
  {
    const Descriptor out(::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (out.get() < 0) return failed("the data folder refused a new file", errno);
    if (::write(out.get(), probe_text.data(), probe_text.size()) != static_cast<ssize_t>(probe_text.size())) {
      return failed("the data folder refused to take data", errno);
    }
    if (::fsync(out.get()) != 0) return failed("the data could not reach the disk", errno);
  }
  const Descriptor in(::open(probe.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (in.get() < 0) return failed("the file just written cannot be read", errno);
  std::array<char, 64> read_back{};
  const auto got = ::read(in.get(), read_back.data(), read_back.size());
  if (got != static_cast<ssize_t>(probe_text.size()) || std::string_view(read_back.data(), probe_text.size()) != probe_text) {
    return Error{"the file just written reads back differently"};
  }
  return ok_status();
}

}  // namespace

Status probe_writable(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return Error{"the data folder cannot be made: " + error.message()};
  const auto probe = folder / probe_file_name;
  const Status written = write_and_read_back(probe);
  std::filesystem::remove(probe, error);
  if (!written) return written;
  if (error) return Error{"the check's file cannot be removed: " + error.message()};
  return ok_status();
}

void register_data_folder_plugin(bridge::Router& router, std::filesystem::path folder) {
  router.add("data-folder", "check_writable", [folder = std::move(folder)](const nlohmann::json&, bridge::Reply reply) {
    const Status writable = probe_writable(folder);
    reply(nlohmann::json{{"writable", static_cast<bool>(writable)},
                         {"message", writable ? nlohmann::json(nullptr) : nlohmann::json(writable.error().message)}});
  });
}

}  // namespace quillet::plugins::data_folder
