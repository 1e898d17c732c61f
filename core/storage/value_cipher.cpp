#include "core/storage/value_cipher.h"

#include <algorithm>
#include <cstring>

#include "core/storage/text_codec.h"

namespace qv::storage {
namespace {

constexpr std::string_view kSaltedHeader = "Salted__";
constexpr size_t kHeaderAndSalt = 16;

}  // namespace

void ValueCipher::deriveKeyAndIv(std::string_view passphrase, const uint8_t salt[8],
                                 uint8_t keyIv[48]) {
  // D_i = MD5(D_(i-1) || passphrase || salt), concatenated until 48 bytes.
  std::vector<uint8_t> input;
  input.reserve(16 + passphrase.size() + 8);
  for (size_t produced = 0; produced < 48; produced += 16) {
    input.clear();
    if (produced > 0) input.insert(input.end(), keyIv + produced - 16, keyIv + produced);
    input.insert(input.end(), passphrase.begin(), passphrase.end());
    input.insert(input.end(), salt, salt + 8);
    crypto_.md5(input.data(), input.size(), keyIv + produced);
  }
}

void ValueCipher::encrypt(std::string_view passphrase, std::string_view recordText,
                          std::string& out) {
  uint8_t salt[8];
  random_.fill(salt, sizeof salt);
  uint8_t keyIv[48];
  deriveKeyAndIv(passphrase, salt, keyIv);

  plain_.resize(kValueTag.size() + recordText.size());
  std::memcpy(plain_.data(), kValueTag.data(), kValueTag.size());
  if (!recordText.empty()) {
    std::memcpy(plain_.data() + kValueTag.size(), recordText.data(), recordText.size());
  }
  crypto_.aes256cbcEncrypt(keyIv, keyIv + 32, plain_.data(), plain_.size(), work_);

  sealed_.resize(kHeaderAndSalt + work_.size());
  std::memcpy(sealed_.data(), kSaltedHeader.data(), kSaltedHeader.size());
  std::memcpy(sealed_.data() + 8, salt, 8);
  std::memcpy(sealed_.data() + kHeaderAndSalt, work_.data(), work_.size());
  out.clear();
  base64Encode(sealed_.data(), sealed_.size(), out);
}

std::string ValueCipher::encrypt(std::string_view passphrase, std::string_view recordText) {
  std::string out;
  encrypt(passphrase, recordText, out);
  return out;
}

bool ValueCipher::decrypt(std::string_view stored, const std::vector<std::string>& candidates,
                          std::string& out) {
  if (!base64Decode(stored, sealed_)) return false;
  if (sealed_.size() < kHeaderAndSalt + 16 ||
      !std::equal(kSaltedHeader.begin(), kSaltedHeader.end(), sealed_.begin())) {
    return false;
  }
  const uint8_t* salt = sealed_.data() + 8;
  const uint8_t* cipherText = sealed_.data() + kHeaderAndSalt;
  const size_t cipherLength = sealed_.size() - kHeaderAndSalt;
  for (const auto& passphrase : candidates) {
    uint8_t keyIv[48];
    deriveKeyAndIv(passphrase, salt, keyIv);
    if (!crypto_.aes256cbcDecrypt(keyIv, keyIv + 32, cipherText, cipherLength, plain_)) continue;
    if (plain_.size() < kValueTag.size() ||
        std::memcmp(plain_.data(), kValueTag.data(), kValueTag.size()) != 0 ||
        !isValidUtf8(plain_.data(), plain_.size())) {
      continue;
    }
    out.assign(reinterpret_cast<const char*>(plain_.data()) + kValueTag.size(),
               plain_.size() - kValueTag.size());
    return true;
  }
  return false;
}

}  // namespace qv::storage
