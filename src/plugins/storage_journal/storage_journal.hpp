#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/result.hpp"
#include "bridge/router.hpp"

namespace quillet::plugins::storage_journal {

// The page's store reaches the disk only about half a second after a change; every change is
// also written to this file beside it at once, and played back into the store at the next start.
inline constexpr std::string_view journal_file_name = ".storage-journal";

struct Change {
  enum class Kind { set, remove, forget };
  Kind kind = Kind::set;
  std::string key;
  std::string value;  // for set only

  bool operator==(const Change&) const = default;
};

// The change a page call describes: {key, value} sets, {key, value: null} removes, and
// {key, forget: true} says the key's value could not be journaled, so it must not be played back.
Result<Change> change_from_args(const nlohmann::json& args);

// One JSON line per change; a line cut short by a kill is skipped when read back.
std::string change_line(const Change& change);
std::vector<Change> parse_journal(std::string_view text);

// The last change of each key, in the order of those last changes; forgotten keys are left out.
std::vector<Change> latest_changes(const std::vector<Change>& changes);

// A script for the page's world that plays the changes back into its store once per run (the
// token names the run), before the page's own scripts read it.
std::string replay_script(const std::vector<Change>& changes, std::string_view run_token);

// Appended to at once on every change. The file is compacted to the latest change of each key
// (replaced as a whole) at the run's first change and whenever the appended changes outgrow the
// compacted part, so it stays within a few times the size of what it protects.
//
// A journal that misses a change would play an older value back over the store's newer one at
// the next start, so the first write that fails ends it for the run: the file is deleted (or,
// failing that, emptied) and every later change is refused. The store's own copy then stands.
class Journal {
 public:
  explicit Journal(std::filesystem::path path, std::size_t slack_bytes = 1024 * 1024)
      : path_(std::move(path)), slack_bytes_(slack_bytes) {}

  // What the journal holds now: the latest change of each key.
  std::vector<Change> load() const;
  Status record(const Change& change);

 private:
  Status compact();
  Status append(const Change& change);
  void give_up(const Error& why);

  std::filesystem::path path_;
  std::size_t slack_bytes_;
  std::optional<std::size_t> compacted_bytes_;  // unset until the run's first change
  std::size_t appended_bytes_ = 0;
  std::optional<Error> given_up_;  // why the journal stopped for this run
};

void register_storage_journal_plugin(bridge::Router& router, Journal& journal);

}  // namespace quillet::plugins::storage_journal
