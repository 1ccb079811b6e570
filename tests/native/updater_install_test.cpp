#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "plugins/updater/install.hpp"
#include "temp_folder.hpp"

namespace quillet::plugins::updater {
namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::write_file;

std::string program_text(const char* says) { return std::string("#!/bin/sh\necho ") + says + "\n"; }

// What the program prints when started.
std::string run_program(const fs::path& program) {
  struct Closer {
    void operator()(std::FILE* f) const noexcept { pclose(f); }
  };
  const std::unique_ptr<std::FILE, Closer> pipe(popen(program.c_str(), "r"));
  if (!pipe) return "<cannot start>";
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) out += buffer;
  return out;
}

int scratch_files(const fs::path& folder) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    count += entry.path().filename().string().starts_with(scratch_prefix) ? 1 : 0;
  }
  return count;
}

class Installing : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(bin_);
    write_file(program_, program_text("old"));
    fs::permissions(program_, fs::perms(0755));
    // The archive the release tooling makes: the program at the top of a ustar tar, gzip-compressed.
    const fs::path staging = folder_ / "staging";
    fs::create_directories(staging);
    write_file(staging / "quillet", program_text("new"));
    write_file(staging / "README", "portable edition\n");
    fs::permissions(staging / "quillet", fs::perms(0755));
    make_archive(archive_, staging, "README quillet");
  }

  void make_archive(const fs::path& archive, const fs::path& from, const std::string& members) {
    const std::string command = "tar --format=ustar -czf " + archive.string() + " -C " + from.string() + " " + members;
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // The old program is in place, whole and runnable.
  void expect_old_program() {
    EXPECT_EQ(read_file(program_), program_text("old"));
    EXPECT_EQ(run_program(program_), "old\n");
  }

  TempFolder folder_;
  fs::path bin_ = folder_ / "bin";
  fs::path program_ = bin_ / "quillet";
  fs::path archive_ = folder_ / "update.tar.gz";
};

TEST_F(Installing, ReplacesTheProgramWithTheArchivesProgram) {
  const auto installed = install_from_archive(archive_, program_);
  ASSERT_TRUE(installed.ok()) << installed.error().message;
  EXPECT_EQ(run_program(program_), "new\n");
  EXPECT_EQ(fs::status(program_).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(scratch_files(bin_), 0);
}

TEST_F(Installing, BadArchivesChangeNothing) {
  const fs::path staging = folder_ / "other";
  fs::create_directories(staging / "sub");
  write_file(staging / "sub" / "quillet", program_text("nested"));
  write_file(staging / "empty", "");
  const fs::path without_program = folder_ / "without.tar.gz";
  make_archive(without_program, staging, "sub");
  const fs::path truncated = folder_ / "truncated.tar.gz";
  const std::string whole = read_file(archive_);
  write_file(truncated, whole.substr(0, whole.size() / 2));
  const fs::path not_an_archive = folder_ / "plain";
  write_file(not_an_archive, std::string(700, 'x'));

  const std::pair<fs::path, std::string> cases[] = {
      {without_program, "the update archive holds no quillet program"},
      {truncated, "the update archive is damaged"},
      {not_an_archive, "the update archive is damaged"},
      {folder_ / "missing.tar.gz", "cannot open the update archive"},
  };
  for (const auto& [archive, message] : cases) {
    const auto installed = install_from_archive(archive, program_);
    ASSERT_FALSE(installed.ok()) << archive;
    EXPECT_EQ(installed.error().message, message) << archive;
    expect_old_program();
    EXPECT_EQ(scratch_files(bin_), 0);
  }
}

TEST_F(Installing, AFolderTheUserCannotWriteIsAnErrorAndChangesNothing) {
  fs::permissions(bin_, fs::perms(0555));
  // Root writes anywhere: the attempt then runs as an ordinary user in a child process.
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_ends[0]);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    const auto installed = install_from_archive(archive_, program_);
    const std::string message = installed ? "installed" : installed.error().message;
    if (::write(pipe_ends[1], message.data(), message.size()) < 0) ::_exit(4);
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string message;
  char buffer[256];
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
    message.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  EXPECT_EQ(message, "cannot install the update into " + bin_.string() + ": Permission denied");
  expect_old_program();
  EXPECT_EQ(scratch_files(bin_), 0);
}

TEST_F(Installing, ACrashBetweenWritingAndRenamingLeavesTheOldProgram) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    (void)install_from_archive(archive_, program_, {.before_rename = [] { ::raise(SIGKILL); }});
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  expect_old_program();
  // The half-done update left its scratch file; the next update's start clears it.
  EXPECT_EQ(scratch_files(bin_), 1);
  remove_stale_scratch(program_);
  EXPECT_EQ(scratch_files(bin_), 0);
  ASSERT_TRUE(install_from_archive(archive_, program_).ok());
  EXPECT_EQ(run_program(program_), "new\n");
}

}  // namespace
}  // namespace quillet::plugins::updater
