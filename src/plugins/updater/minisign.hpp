#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/result.hpp"

namespace quillet::plugins::updater {

// A minisign Ed25519 public key: the key id and the key.
struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Reads a minisign public-key file ("untrusted comment: ..." then the base64 key line).
Result<PublicKey> parse_public_key_file(std::string_view text);
// Reads the updater's key setting: the base64 of a public-key file.
Result<PublicKey> parse_public_key_setting(std::string_view base64);

// The key id as minisign prints it: upper-case hex digits without leading zeros.
std::string key_id_text(const std::array<std::uint8_t, 8>& key_id);

// A parsed minisign signature file.
struct Signature {
  bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 hash of the file
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

Result<Signature> parse_signature_file(std::string_view text);
// Reads a manifest's "signature": the base64 of a signature file.
Result<Signature> parse_signature_setting(std::string_view base64);

// Checks the file against the signature: same key id, the file's signature and
// the trusted comment's global signature. Any failure is an error; the file is
// trustworthy only on success.
Status verify_file(const PublicKey& key, const Signature& signature, const std::filesystem::path& file);

}  // namespace quillet::plugins::updater
