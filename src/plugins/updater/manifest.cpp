#include "plugins/updater/manifest.hpp"

#include <cctype>

namespace quillet::plugins::updater {
namespace {

using nlohmann::json;

bool digits(std::string_view text, std::size_t from, std::size_t count) {
  if (text.size() < from + count) return false;
  for (std::size_t i = from; i < from + count; ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i])) == 0) return false;
  }
  return true;
}

int number_at(std::string_view text, std::size_t from, std::size_t count) {
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

// A string member, or nullopt-like empty when absent; wrong types are errors.
Result<std::string> text_member(const json& object, const char* name, bool required) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) {
    if (required) return Error{std::string("the `") + name + "` field was not set on the updater response"};
    return std::string();
  }
  if (!it->is_string()) return Error{std::string("the `") + name + "` field of the updater response is not a string"};
  return it->get<std::string>();
}

}  // namespace

bool is_rfc3339_date_time(std::string_view t) {
  // date: YYYY-MM-DD
  if (!digits(t, 0, 4) || t.size() < 20 || t[4] != '-' || !digits(t, 5, 2) || t[7] != '-' || !digits(t, 8, 2)) {
    return false;
  }
  const int month = number_at(t, 5, 2);
  const int day = number_at(t, 8, 2);
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  // time: Thh:mm:ss
  if ((t[10] != 'T' && t[10] != 't' && t[10] != ' ') || !digits(t, 11, 2) || t[13] != ':' || !digits(t, 14, 2) ||
      t[16] != ':' || !digits(t, 17, 2)) {
    return false;
  }
  if (number_at(t, 11, 2) > 23 || number_at(t, 14, 2) > 59 || number_at(t, 17, 2) > 60) return false;
  std::size_t at = 19;
  if (at < t.size() && t[at] == '.') {
    const std::size_t start = ++at;
    while (at < t.size() && std::isdigit(static_cast<unsigned char>(t[at])) != 0) ++at;
    if (at == start) return false;
  }
  const auto zone = t.substr(at);
  if (zone == "Z" || zone == "z") return true;
  return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digits(zone, 1, 2) && zone[3] == ':' &&
         digits(zone, 4, 2) && number_at(zone, 1, 2) <= 23 && number_at(zone, 4, 2) <= 59;
}

Error manifest_too_large() {
  return Error{"the updater response is larger than " + std::to_string(max_manifest_bytes / 1024) + " KiB"};
}

Result<Release> parse_manifest(std::string_view body, std::string_view target) {
  if (body.size() > max_manifest_bytes) return manifest_too_large();
  json manifest = json::parse(body, nullptr, false);
  if (manifest.is_discarded()) return Error{"the updater response is not JSON"};
  if (!manifest.is_object()) return Error{"the updater response is not a JSON object"};

  Release release;
  auto version = text_member(manifest, "version", true);
  if (!version) return version.error();
  if (version->empty()) return Error{"the `version` field of the updater response is empty"};
  release.version = std::move(*version);

  auto notes = text_member(manifest, "notes", false);
  if (!notes) return notes.error();
  release.notes = std::move(*notes);

  auto date = text_member(manifest, "pub_date", false);
  if (!date) return date.error();
  if (!date->empty() && !is_rfc3339_date_time(*date)) {
    return Error{"the `pub_date` field of the updater response is not a valid date-time: " + *date};
  }
  release.date = std::move(*date);

  // The entry of this target, or the top level when the manifest has no "platforms".
  const json* entry = &manifest;
  if (const auto platforms = manifest.find("platforms"); platforms != manifest.end()) {
    if (!platforms->is_object()) return Error{"the `platforms` field of the updater response is not an object"};
    const auto found = platforms->find(std::string(target));
    if (found == platforms->end()) {
      return Error{"the platform `" + std::string(target) + "` was not found in the response `platforms` object"};
    }
    if (!found->is_object()) return Error{"the platform `" + std::string(target) + "` entry is not an object"};
    entry = &*found;
  }
  auto signature = text_member(*entry, "signature", true);
  if (!signature) return signature.error();
  auto url = text_member(*entry, "url", true);
  if (!url) return url.error();
  if (!url->starts_with("https://")) {
    return Error{"the `url` field of the updater response is not a secure web address: " + *url};
  }
  release.signature = std::move(*signature);
  release.url = std::move(*url);
  release.raw = std::move(manifest);
  return release;
}

}  // namespace quillet::plugins::updater
