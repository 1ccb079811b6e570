#include "plugins/storage_journal/storage_journal.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "app/replace_file.hpp"

namespace quillet::plugins::storage_journal {
namespace {

std::optional<Change> change_from_line(std::string_view line) {
  const auto json = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  auto change = change_from_args(json);
  if (!change) return std::nullopt;
  return std::move(*change);
}

}  // namespace

Result<Change> change_from_args(const nlohmann::json& args) {
  const auto key = args.find("key");
  if (key == args.end() || !key->is_string()) return Error{"a journal change needs a key"};
  Change change{.kind = Change::Kind::set, .key = key->get<std::string>(), .value = {}};
  if (const auto forget = args.find("forget"); forget != args.end() && *forget == true) {
    change.kind = Change::Kind::forget;
    return change;
  }
  const auto value = args.find("value");
  if (value == args.end()) return Error{"a journal change needs a value, or null for a removal"};
  if (value->is_null()) {
    change.kind = Change::Kind::remove;
  } else if (value->is_string()) {
    change.value = value->get<std::string>();
  } else {
    return Error{"a stored value must be text"};
  }
  return change;
}

std::string change_line(const Change& change) {
  nlohmann::json line = {{"key", change.key}};
  switch (change.kind) {
    case Change::Kind::set:
      line["value"] = change.value;
      break;
    case Change::Kind::remove:
      line["value"] = nullptr;
      break;
    case Change::Kind::forget:
      line["forget"] = true;
      break;
  }
  // Invalid UTF-8 from the page is replaced rather than refused: the line must always be written.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::vector<Change> parse_journal(std::string_view text) {
  std::vector<Change> changes;
  while (!text.empty()) {
    const auto end = text.find('\n');
    // A last line without its newline was cut short.
    if (end == std::string_view::npos) break;
    if (auto change = change_from_line(text.substr(0, end))) changes.push_back(std::move(*change));
    text.remove_prefix(end + 1);
  }
  return changes;
}

std::vector<Change> latest_changes(const std::vector<Change>& changes) {
  std::unordered_map<std::string, std::size_t> last;
  for (std::size_t i = 0; i < changes.size(); ++i) last[changes[i].key] = i;
  std::vector<Change> latest;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (last[changes[i].key] == i && changes[i].kind != Change::Kind::forget) latest.push_back(changes[i]);
  }
  return latest;
}

std::string replay_script(const std::vector<Change>& changes, std::string_view run_token) {
  auto entries = nlohmann::json::array();
  for (const auto& change : changes) {
    entries.push_back(change.kind == Change::Kind::set ? nlohmann::json::array({change.key, change.value})
                                                       : nlohmann::json::array({change.key}));
  }
  // JSON in ASCII is a valid script literal, whatever the stored text holds.
  const auto literal = [](const nlohmann::json& value) {
    return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  };
  return "(() => {\n"
         "  \"use strict\";\n"
         "  const marker = \"quillet-journal-replayed\";\n"
         "  const token = " + literal(std::string(run_token)) + ";\n"
         "  try {\n"
         "    if (sessionStorage.getItem(marker) === token) return;\n"
         "    sessionStorage.setItem(marker, token);\n"
         "    for (const [key, value] of " + literal(entries) + ") {\n"
         "      if (value === undefined) localStorage.removeItem(key);\n"
         "      else if (localStorage.getItem(key) !== value) localStorage.setItem(key, value);\n"
         "    }\n"
         "  } catch (error) {\n"
         "    console.error(\"[storage] the journal could not be played back\", error);\n"
         "  }\n"
         "})();\n";
}

std::vector<Change> Journal::load() const {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return latest_changes(parse_journal(text.str()));
}

Status Journal::compact() {
  std::string compacted;
  for (const auto& kept : load()) compacted += change_line(kept);
  if (auto written = app::replace_file(path_, compacted); !written) return written;
  compacted_bytes_ = compacted.size();
  appended_bytes_ = 0;
  return ok_status();
}

Status Journal::append(const Change& change) {
  if (!compacted_bytes_ || appended_bytes_ > 2 * *compacted_bytes_ + slack_bytes_) {
    if (auto compacted = compact(); !compacted) return compacted;
  }
  const auto line = change_line(change);
  std::ofstream out(path_, std::ios::binary | std::ios::app);
  out << line;
  out.flush();
  if (!out) return Error{"cannot write " + path_.string()};
  appended_bytes_ += line.size();
  return ok_status();
}

void Journal::give_up(const Error& why) {
  given_up_ = Error{"the storage journal is off for this run (" + why.message + ")"};
  std::fprintf(stderr, "[storage] %s\n", given_up_->message.c_str());
  std::error_code error;
  if (std::filesystem::remove(path_, error) || !error) return;
  // A file that can't be deleted can perhaps still be emptied; a journal that can't be either
  // is a folder that takes no writes at all, the store's included.
  std::ofstream emptied(path_, std::ios::binary | std::ios::trunc);
  if (!emptied) std::fprintf(stderr, "[storage] cannot delete or empty %s: %s\n", path_.c_str(), error.message().c_str());
}

Status Journal::record(const Change& change) {
  if (given_up_) return *given_up_;
  auto recorded = append(change);
  if (!recorded) give_up(recorded.error());
  return recorded;
}

void register_storage_journal_plugin(bridge::Router& router, Journal& journal) {
  router.add("storage", "journal", [&journal](const nlohmann::json& args, bridge::Reply reply) {
    auto change = change_from_args(args);
    if (!change) {
      reply(change.error());
      return;
    }
    if (auto recorded = journal.record(*change); !recorded) {
      reply(recorded.error());
      return;
    }
    reply(nlohmann::json(nullptr));
  });
}

}  // namespace quillet::plugins::storage_journal
