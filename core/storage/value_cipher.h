// The stored-value format: Base64 of "Salted__" + 8-byte salt + AES-256-CBC (PKCS#7) of
// "QV1:" + record text, key and IV from EVP_BytesToKey(MD5, 1 iteration) over the passphrase
// and salt — byte-compatible with `openssl enc -aes-256-cbc -md md5 -a`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/services.h"

namespace qv::storage {

inline constexpr std::string_view kValueTag = "QV1:";

class ValueCipher {
 public:
  ValueCipher(platform::Crypto& crypto, platform::Random& random)
      : crypto_(crypto), random_(random) {}

  // Replaces `out` with the stored text of `recordText` under `passphrase`, fresh salt.
  void encrypt(std::string_view passphrase, std::string_view recordText, std::string& out);
  std::string encrypt(std::string_view passphrase, std::string_view recordText);

  // Tries each passphrase in order; on success replaces `out` with the record text (tag
  // removed) and answers true. Wrong format, padding, UTF-8 or tag fail the candidate.
  bool decrypt(std::string_view stored, const std::vector<std::string>& candidates,
               std::string& out);

  // EVP_BytesToKey with MD5 and one iteration: 32 key bytes then 16 IV bytes.
  void deriveKeyAndIv(std::string_view passphrase, const uint8_t salt[8], uint8_t keyIv[48]);

 private:
  platform::Crypto& crypto_;
  platform::Random& random_;
  // Reused between calls: records reach megabytes and fresh memory is costly in WebAssembly.
  std::vector<uint8_t> plain_, sealed_;
};

}  // namespace qv::storage
