#pragma once

// Keys and signatures made by the real minisign command, as the release tooling makes them.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quillet::testing_support {

inline void run_quietly(const std::string& command) {
  ASSERT_EQ(std::system((command + " </dev/null >/dev/null 2>&1").c_str()), 0) << command;
}

// <folder>/<name>.pub and <folder>/<name>.key, without a password.
inline void make_key_pair(const std::filesystem::path& folder, const std::string& name) {
  run_quietly("minisign -G -W -p " + (folder / name).string() + ".pub -s " + (folder / name).string() + ".key");
}

inline void sign_with(const std::filesystem::path& secret_key, const std::filesystem::path& file,
                      const std::filesystem::path& signature, bool legacy = false,
                      const std::string& trusted_comment = "quillet 2026.10.0") {
  run_quietly(std::string("minisign -S ") + (legacy ? "-l " : "") + "-s " + secret_key.string() + " -m " +
              file.string() + " -x " + signature.string() + " -t '" + trusted_comment + "'");
}

inline std::string base64(const std::string& text) {
  std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

}  // namespace quillet::testing_support
