#include "plugins/updater/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

namespace quillet::plugins::updater {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";
// Signature files are a few hundred bytes; comments are one line each.
constexpr std::size_t max_signature_text = 8 * 1024;

Error verification_failed() { return Error{"The signature verification failed"}; }

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// Splits text into lines, accepting "\n" or "\r\n"; a final newline ends the last line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto newline = text.find('\n');
    auto line = text.substr(0, newline);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (newline == std::string_view::npos) break;
    text.remove_prefix(newline + 1);
  }
  return lines;
}

template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, const std::uint8_t* from) {
  std::copy_n(from, N, out.begin());
}

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// Feeds the file to `take` in chunks; false when it cannot be read.
template <typename Take>
bool read_chunks(const std::filesystem::path& path, Take take) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  std::vector<std::uint8_t> buffer(64 * 1024);
  while (true) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (got > 0) take(buffer.data(), got);
    if (got < buffer.size()) return std::ferror(file.get()) == 0;
  }
}

}  // namespace

std::string key_id_text(const std::array<std::uint8_t, 8>& key_id) {
  // minisign stores the id little-endian and prints it as a number, without leading zeros.
  std::uint64_t id = 0;
  for (auto it = key_id.rbegin(); it != key_id.rend(); ++it) id = (id << 8U) | *it;
  char digits[17];
  std::snprintf(digits, sizeof digits, "%" PRIX64, id);
  return digits;
}

Result<PublicKey> parse_public_key_file(std::string_view text) {
  const auto lines = lines_of(text);
  if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix)) {
    return Error{"the updater public key is not a minisign public key"};
  }
  const auto bytes = from_base64(lines[1]);
  if (!bytes || bytes->size() != 2 + 8 + 32 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return Error{"the updater public key is not a minisign Ed25519 public key"};
  }
  PublicKey key;
  copy_into(key.key_id, bytes->data() + 2);
  copy_into(key.key, bytes->data() + 10);
  return key;
}

Result<PublicKey> parse_public_key_setting(std::string_view base64) {
  const auto text = from_base64(base64);
  if (!text) return Error{"the updater public key is not base64 text"};
  return parse_public_key_file(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
}

Result<Signature> parse_signature_file(std::string_view text) {
  const Error malformed{"the update signature is not a minisign signature"};
  if (text.size() > max_signature_text) return malformed;
  const auto lines = lines_of(text);
  if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) || !lines[2].starts_with(trusted_prefix)) {
    return malformed;
  }
  const auto signature = from_base64(lines[1]);
  if (!signature || signature->size() != 2 + 8 + 64 || (*signature)[0] != 'E') return malformed;
  Signature parsed;
  if ((*signature)[1] == 'D') {
    parsed.prehashed = true;
  } else if ((*signature)[1] != 'd') {
    return Error{"the update signature uses an unknown algorithm"};
  }
  const auto global = from_base64(lines[3]);
  if (!global || global->size() != 64) return malformed;
  copy_into(parsed.key_id, signature->data() + 2);
  copy_into(parsed.signature, signature->data() + 10);
  parsed.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
  copy_into(parsed.global_signature, global->data());
  return parsed;
}

Result<Signature> parse_signature_setting(std::string_view base64) {
  if (base64.size() > max_signature_text * 2) return Error{"the update signature is not a minisign signature"};
  const auto text = from_base64(base64);
  if (!text) return Error{"the update signature is not base64 text"};
  return parse_signature_file(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
}

Status verify_file(const PublicKey& key, const Signature& signature, const std::filesystem::path& file) {
  if (!sodium_ready()) return Error{"the signature checker could not start"};
  if (signature.key_id != key.key_id) {
    return Error{"The signature was made with another key (key id " + key_id_text(signature.key_id) +
                 ", expected " + key_id_text(key.key_id) + ")"};
  }
  bool verified = false;
  if (signature.prehashed) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    if (!read_chunks(file, [&state](const std::uint8_t* data, std::size_t size) {
          crypto_generichash_update(&state, data, size);
        })) {
      return Error{"cannot read the downloaded update"};
    }
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash_final(&state, hash.data(), hash.size());
    verified = crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(), key.key.data()) == 0;
  } else {
    std::vector<std::uint8_t> content;
    if (!read_chunks(file, [&content](const std::uint8_t* data, std::size_t size) {
          content.insert(content.end(), data, data + size);
        })) {
      return Error{"cannot read the downloaded update"};
    }
    verified =
        crypto_sign_verify_detached(signature.signature.data(), content.data(), content.size(), key.key.data()) == 0;
  }
  if (!verified) return verification_failed();

  // The trusted comment is covered by the global signature over signature || comment.
  std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
  global_message.insert(global_message.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(), global_message.size(),
                                  key.key.data()) != 0) {
    return verification_failed();
  }
  return ok_status();
}

}  // namespace quillet::plugins::updater
