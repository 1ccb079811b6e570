// Signatures made by the real minisign command at test time.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/build_settings.hpp"
#include "minisign_tool.hpp"
#include "plugins/updater/minisign.hpp"
#include "temp_folder.hpp"

namespace quillet::plugins::updater {
namespace {

namespace fs = std::filesystem;
using testing_support::base64;
using testing_support::read_file;
using testing_support::TempFolder;
using testing_support::write_file;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
    out.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  return out;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) text += part + "\n";
  return text;
}

class Minisigned : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a", "b"}) testing_support::make_key_pair(folder_.path(), name);
    write_file(archive_, std::string(200000, 'q') + "the new program");
  }

  // The signature file the release tooling would make, with the given key and format.
  std::string sign(const char* key, bool legacy) {
    const fs::path signature = folder_ / (std::string(key) + (legacy ? ".legacy" : ".hashed") + ".minisig");
    testing_support::sign_with(folder_ / (std::string(key) + ".key"), archive_, signature, legacy);
    return read_file(signature);
  }

  PublicKey key(const char* name) {
    auto parsed = parse_public_key_file(read_file(folder_ / (std::string(name) + ".pub")));
    EXPECT_TRUE(parsed.ok());
    return *parsed;
  }

  // Parses the base64 form the manifest carries, then verifies; the error text, or "" on success.
  std::string verify(const std::string& signature_file, const PublicKey& with) {
    const auto signature = parse_signature_setting(base64(signature_file));
    if (!signature) return signature.error().message;
    const auto verified = verify_file(with, *signature, archive_);
    return verified ? "" : verified.error().message;
  }

  TempFolder folder_;
  fs::path archive_ = folder_ / "quillet.tar.gz";
};

TEST_F(Minisigned, VerifiesPrehashedAndLegacySignaturesAndRefusesEveryAlteration) {
  const PublicKey a = key("a");
  for (const bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy Ed" : "prehashed ED");
    const std::string good = sign("a", legacy);
    const std::string other = sign("b", legacy);
    const auto good_lines = lines(good);
    ASSERT_EQ(good_lines.size(), 4u);
    const std::string failed = "The signature verification failed";

    EXPECT_EQ(verify(good, a), "");
    EXPECT_EQ(verify(other, a), "The signature was made with another key (key id " +
                                    key_id_text(key("b").key_id) + ", expected " + key_id_text(a.key_id) + ")");

    // Another key's signature relabelled with this key's id.
    auto relabelled = lines(other);
    {
      const auto signature = parse_signature_file(other);
      ASSERT_TRUE(signature.ok());
      std::string raw = std::string(legacy ? "Ed" : "ED") +
                        std::string(reinterpret_cast<const char*>(a.key_id.data()), a.key_id.size()) +
                        std::string(reinterpret_cast<const char*>(signature->signature.data()), 64);
      relabelled[1] = base64(raw);
    }
    EXPECT_EQ(verify(joined(relabelled), a), failed);

    auto edited_comment = good_lines;
    edited_comment[2] = "trusted comment: quillet 2026.99.0";
    EXPECT_EQ(verify(joined(edited_comment), a), failed);

    auto swapped_global = good_lines;
    swapped_global[3] = lines(sign("a", !legacy))[3];
    EXPECT_EQ(verify(joined(swapped_global), a), failed);

    EXPECT_EQ(verify(good.substr(0, good.size() / 2), a), "the update signature is not a minisign signature");
    auto short_signature = good_lines;
    short_signature[1] = short_signature[1].substr(0, 40);
    EXPECT_EQ(verify(joined(short_signature), a), "the update signature is not a minisign signature");
    auto unknown = good_lines;
    unknown[1] = base64("EX" + std::string(72, 'x'));
    EXPECT_EQ(verify(joined(unknown), a), "the update signature uses an unknown algorithm");
    EXPECT_EQ(verify("", a), "the update signature is not a minisign signature");

    // One byte of the archive changed.
    const std::string original = read_file(archive_);
    std::string changed = original;
    changed[1234] ^= 1;
    write_file(archive_, changed);
    EXPECT_EQ(verify(good, a), failed);
    write_file(archive_, original + "x");
    EXPECT_EQ(verify(good, a), failed);
    write_file(archive_, original);
  }
}

TEST_F(Minisigned, SignatureTextThatIsNotBase64) {
  const auto signature = parse_signature_setting("not base64 at all!");
  ASSERT_FALSE(signature.ok());
  EXPECT_EQ(signature.error().message, "the update signature is not base64 text");
}

// Key ids are stored little-endian; minisign prints them as a number, so ids with high zero
// digits come out shorter than sixteen digits.
TEST(MinisignKeyId, ReadsAsMinisignPrintsIt) {
  using Id = std::array<std::uint8_t, 8>;
  const std::pair<Id, const char*> cases[] = {
      {{0xE1, 0x17, 0xA5, 0x36, 0xD7, 0x4D, 0x10, 0x04}, "4104DD736A517E1"},
      {{0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}, "123456789ABCDEF"},
      {{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "1"},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "0"},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0}, "F000000000000000"},
      {{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}, "FEDCBA9876543210"},
  };
  for (const auto& [id, text] : cases) EXPECT_EQ(key_id_text(id), text);
}

TEST_F(Minisigned, ShipsAReadableKeyAndRefusesMalformedKeys) {
  EXPECT_TRUE(parse_public_key_setting(app::build_settings().updater_pubkey).ok());
  // The id in the comment line minisign wrote ("untrusted comment: minisign public key <id>").
  EXPECT_EQ(key_id_text(key("a").key_id), lines(read_file(folder_ / "a.pub"))[0].substr(39));

  const std::string pub = read_file(folder_ / "a.pub");
  const std::pair<std::string, std::string> bad[] = {
      {"", "the updater public key is not a minisign public key"},
      {lines(pub)[1], "the updater public key is not a minisign public key"},
      {lines(pub)[0] + "\nRWQ=\n", "the updater public key is not a minisign Ed25519 public key"},
  };
  for (const auto& [text, message] : bad) {
    const auto parsed = parse_public_key_setting(base64(text));
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_EQ(parsed.error().message, message);
  }
  EXPECT_EQ(parse_public_key_setting("%%%").error().message, "the updater public key is not base64 text");
}

}  // namespace
}  // namespace quillet::plugins::updater
