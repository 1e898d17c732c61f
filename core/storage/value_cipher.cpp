/*
 * Seals record texts into the stored format and opens them again. Encrypting draws a salt, derives
 * key and IV from it, builds header, salt and ciphertext in sealed_, then encodes that as Base64;
 * decrypting undoes the Base64 once and repeats the derivation for each candidate passphrase. Both
 * directions use plain_ and sealed_ as scratch space, so calls on one object must not overlap.
 */
#include "core/storage/value_cipher.h"

#include <algorithm>
#include <cstring>

#include "core/storage/text_codec.h"

namespace qv::storage {
namespace {

constexpr std::string_view kSaltedHeader = "Salted__";
constexpr size_t kHeaderAndSalt = 16;
constexpr size_t kBlock = 16;

}  // namespace

void ValueCipher::deriveKeyAndIv(std::string_view passphrase, const uint8_t salt[8],
                                 uint8_t keyIv[48]) {
  // D_i = MD5(D_(i-1) || passphrase || salt), concatenated until 48 bytes.
  std::vector<uint8_t> input;
  input.reserve(16 + passphrase.size() + 8);
  for (size_t produced = 0; produced < 48; produced += 16) {
    input.clear();
    // keyIv is output and input at once: each round after the first reads the 16 bytes the
    // previous round wrote, so the three rounds must run in order.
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

  // The encrypt calls below are relied on to append to sealed_, which keeps the header and salt in
  // front of the ciphertext.
  sealed_.resize(kHeaderAndSalt);
  std::memcpy(sealed_.data(), kSaltedHeader.data(), kSaltedHeader.size());
  std::memcpy(sealed_.data() + 8, salt, 8);
  const auto* text = reinterpret_cast<const uint8_t*>(recordText.data());
  // With a 4-byte tag, texts under 12 bytes do not fill the first block. At exactly 12 the other
  // branch runs with an empty rest, which yields just the padding block.
  if (recordText.size() < kBlock - kValueTag.size()) {
    plain_.assign(kValueTag.begin(), kValueTag.end());
    plain_.insert(plain_.end(), text, text + recordText.size());
    crypto_.aes256cbcEncrypt(keyIv, keyIv + 32, plain_.data(), plain_.size(), sealed_);
  } else {
    // CBC chains block by block: the first block (tag and the text's head) is sealed on its
    // own, and its ciphertext is the IV for the rest, which is sealed where it lies instead
    // of being copied behind the tag first. The result is the same bytes.
    const size_t head = kBlock - kValueTag.size();
    plain_.assign(kValueTag.begin(), kValueTag.end());
    plain_.insert(plain_.end(), text, text + head);
    crypto_.aes256cbcEncrypt(keyIv, keyIv + 32, plain_.data(), kBlock, sealed_);
    sealed_.resize(kHeaderAndSalt + kBlock);  // drops the padding block of that first call
    uint8_t chain[kBlock];
    // Copied out because sealed_ may reallocate as the next call appends to it.
    std::memcpy(chain, sealed_.data() + kHeaderAndSalt, kBlock);
    crypto_.aes256cbcEncrypt(keyIv, chain, text + head, recordText.size() - head, sealed_);
  }
  // base64Encode appends, so old content must be cleared to make this a replacement.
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
  // At least 32 bytes are needed: header, salt and one cipher block. The size test comes first so
  // the header comparison stays in bounds.
  if (sealed_.size() < kHeaderAndSalt + 16 ||
      !std::equal(kSaltedHeader.begin(), kSaltedHeader.end(), sealed_.begin())) {
    return false;
  }
  // These pointers lead into sealed_, which must stay unchanged while the candidates are tried.
  const uint8_t* salt = sealed_.data() + 8;
  const uint8_t* cipherText = sealed_.data() + kHeaderAndSalt;
  const size_t cipherLength = sealed_.size() - kHeaderAndSalt;
  for (const auto& passphrase : candidates) {
    uint8_t keyIv[48];
    deriveKeyAndIv(passphrase, salt, keyIv);
    if (!crypto_.aes256cbcDecrypt(keyIv, keyIv + 32, cipherText, cipherLength, plain_)) continue;
    // A wrong key can still produce valid-looking padding by chance, so the tag and the UTF-8
    // check decide whether this candidate fits.
    if (plain_.size() < kValueTag.size() ||
        std::memcmp(plain_.data(), kValueTag.data(), kValueTag.size()) != 0 ||
        !isValidUtf8(plain_.data(), plain_.size())) {
      continue;
    }
    // The only write to out, so a failed decrypt leaves the caller's text as it was.
    out.assign(reinterpret_cast<const char*>(plain_.data()) + kValueTag.size(),
               plain_.size() - kValueTag.size());
    return true;
  }
  return false;
}

}  // namespace qv::storage
