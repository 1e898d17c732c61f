/*
 * Opens and seals record texts as salted AES-256-CBC in Base64. openStoredValue decodes the text,
 * splits off header and salt, and tries the passphrases in turn until the decrypted text begins
 * with the tag. StoredValueSealer goes the other way: its constructor queues the header and seals
 * the tag, add encrypts slice by slice, and finish, called once and last, writes the padding.
 * Between these steps bytes_ holds the sealed bytes that do not yet fill a Base64 group.
 */
#include "stored_value.h"

#include <glib.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace qv::host {
namespace {

constexpr std::string_view kSalted = "Salted__";
// Tells the right passphrase from a wrong one. A wrong key still yields valid padding about once
// in 256 times, so the padding check alone is not enough.
constexpr std::string_view kTag = "QV1:";
constexpr int kSaltSize = 8;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

struct KeyAndIv {
  unsigned char key[32];
  unsigned char iv[16];
};

// `salt` must point to 8 bytes. The call returns the key length, 32 for this cipher; MD5 gives 16
// bytes at a time, so three chained digests fill key and IV.
KeyAndIv derive(std::string_view passphrase, const unsigned char* salt) {
  KeyAndIv out;
  if (EVP_BytesToKey(EVP_aes_256_cbc(), EVP_md5(), salt,
                     reinterpret_cast<const unsigned char*>(passphrase.data()),
                     static_cast<int>(passphrase.size()), 1, out.key, out.iv) != 32) {
    throw std::runtime_error("the key could not be derived");
  }
  return out;
}

// AES-256-CBC decrypted; nothing when it meets a wrong padding.
std::optional<std::string> decrypt(const KeyAndIv& keys, std::string_view data) {
  // Keeps both the size plus 32 and the cast to int below within range.
  if (data.size() > INT_MAX - 32) throw std::invalid_argument("the value is too large");
  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, keys.key, keys.iv) != 1) {
    throw std::runtime_error("AES-256-CBC is unavailable");
  }
  std::string out(data.size() + 32, '\0');
  int written = 0, last = 0;
  auto* target = reinterpret_cast<unsigned char*>(out.data());
  // The final step checks the padding and that the data ended on a whole block. Either failing
  // means a wrong key or damaged data, so the answer is nothing, while a cipher that cannot be set
  // up throws.
  if (EVP_DecryptUpdate(context.get(), target, &written, reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size())) != 1 ||
      EVP_DecryptFinal_ex(context.get(), target + written, &last) != 1) {
    return std::nullopt;
  }
  out.resize(static_cast<std::size_t>(written + last));
  return out;
}

std::optional<std::string> fromBase64(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0 || text.size() > INT_MAX) return std::nullopt;
  std::string out(text.size() / 4 * 3, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  if (length < 0) return std::nullopt;
  // The block decoder counts the padding as bytes.
  const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  // "QQ==" decodes to a length of 3; less 2 for the padding, that leaves the single byte "A".
  out.resize(static_cast<std::size_t>(length) - padding);
  return out;
}

// The cipher takes the text in slices of this size, so sealing needs little memory beside it.
constexpr std::size_t kSlice = 64 << 10;

}  // namespace

std::optional<std::string> openStoredValue(std::string_view stored,
                                           const std::vector<std::string>& passphrases) {
  const auto bytes = fromBase64(stored);
  // The least possible is 8 + 8 + 16 = 32 bytes, since tag and padding fill at least one block.
  // This also keeps the salt pointer and the substr below within bounds.
  if (!bytes || bytes->size() < kSalted.size() + kSaltSize + 16 || !bytes->starts_with(kSalted)) {
    return std::nullopt;
  }
  const auto* salt = reinterpret_cast<const unsigned char*>(bytes->data() + kSalted.size());
  const std::string_view sealed = std::string_view(*bytes).substr(kSalted.size() + kSaltSize);
  for (const auto& passphrase : passphrases) {
    auto text = decrypt(derive(passphrase, salt), sealed);
    // A record with empty text returns an empty string, which differs from nothing.
    if (text && text->starts_with(kTag)) return text->substr(kTag.size());
  }
  return std::nullopt;
}

std::string sealStoredValue(std::string_view text, std::string_view passphrase) {
  std::string sealed;
  // Room for the whole value at once: 12 bytes of text reserve 48 / 3 * 4 + 4 = 68, for a value of
  // 64 characters.
  sealed.reserve((kSalted.size() + kSaltSize + kTag.size() + text.size() + 16) / 3 * 4 + 4);
  StoredValueSealer sealer(passphrase, StoredValueSealer::freshSalt());
  sealer.add(text, sealed);
  sealer.finish(sealed);
  return sealed;
}

struct StoredValueSealer::Context {
  CipherContext cipher{EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free};
};

StoredValueSealer::Salt StoredValueSealer::freshSalt() {
  Salt salt;
  if (RAND_bytes(salt.data(), kSaltSize) != 1) throw std::runtime_error("no random salt");
  return salt;
}

StoredValueSealer::StoredValueSealer(std::string_view passphrase, const Salt& salt)
    : context_(std::make_unique<Context>()) {
  static_assert(std::tuple_size_v<Salt> == kSaltSize);
  const KeyAndIv keys = derive(passphrase, salt.data());
  if (!context_->cipher ||
      EVP_EncryptInit_ex(context_->cipher.get(), EVP_aes_256_cbc(), nullptr, keys.key, keys.iv) != 1) {
    throw std::runtime_error("AES-256-CBC is unavailable");
  }
  // Header and salt go in unencrypted, as the reader needs the salt before it can derive the key.
  bytes_.append(kSalted).append(reinterpret_cast<const char*>(salt.data()), kSaltSize);
  // The tag is shorter than a block, so the cipher holds it back and joins it to the first text
  // added.
  seal(kTag);
}

// Defined here because unique_ptr needs the complete Context to delete it.
StoredValueSealer::~StoredValueSealer() = default;

void StoredValueSealer::add(std::string_view text, std::string& out) {
  while (!text.empty()) {
    const std::string_view slice = text.substr(0, kSlice);
    text.remove_prefix(slice.size());
    seal(slice);
    encode(out, false);
  }
}

void StoredValueSealer::finish(std::string& out) {
  const std::size_t kept = bytes_.size();
  // The last block carries 1 to 16 bytes of padding, so one is written even for empty text.
  bytes_.resize(kept + EVP_MAX_BLOCK_LENGTH);
  int written = 0;
  if (EVP_EncryptFinal_ex(context_->cipher.get(), reinterpret_cast<unsigned char*>(bytes_.data() + kept),
                          &written) != 1) {
    throw std::runtime_error("the value could not be sealed");
  }
  bytes_.resize(kept + static_cast<std::size_t>(written));
  encode(out, true);
}

void StoredValueSealer::seal(std::string_view slice) {
  const std::size_t kept = bytes_.size();
  // The cipher may add a held-back block to the slice's own bytes; the size is cut to what was
  // written afterwards.
  bytes_.resize(kept + slice.size() + EVP_MAX_BLOCK_LENGTH);
  int written = 0;
  if (EVP_EncryptUpdate(context_->cipher.get(), reinterpret_cast<unsigned char*>(bytes_.data() + kept), &written,
                        reinterpret_cast<const unsigned char*>(slice.data()), static_cast<int>(slice.size())) != 1) {
    throw std::runtime_error("the value could not be sealed");
  }
  bytes_.resize(kept + static_cast<std::size_t>(written));
}

// Base64 of whole groups of three bytes is the same however the bytes are split, so the value
// is encoded as it comes; only the last group carries the padding.
void StoredValueSealer::encode(std::string& out, bool last) {
  // Up to two bytes wait for the next call. With 12 bytes of text, add finds 16 + 16 = 32 bytes,
  // encodes 30 into 40 characters and keeps 2; finish adds 16 and encodes those 18 into 24, 64 in
  // all.
  const std::size_t length = last ? bytes_.size() : bytes_.size() / 3 * 3;
  if (length == 0) return;
  const std::size_t at = out.size();
  out.resize(at + (length + 2) / 3 * 4 + 1);  // the encoder ends with a NUL
  const int encoded = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + at),
                                      reinterpret_cast<const unsigned char*>(bytes_.data()), static_cast<int>(length));
  out.resize(at + static_cast<std::size_t>(encoded));
  bytes_.erase(0, length);
}

void appendRowLine(std::string& out, std::int64_t id, std::string_view value,
                   const std::vector<std::string>& passphrases) {
  out += std::to_string(id);
  out.push_back('\t');
  std::optional<std::string> text;
  if (!passphrases.empty()) text = openStoredValue(value, passphrases);
  // The GLib check also refuses a NUL inside the text, so such a row stays sealed too.
  if (text && text->find('\n') == std::string::npos &&
      g_utf8_validate_len(text->data(), text->size(), nullptr)) {
    out.push_back('\t');
    out += *text;
  } else {
    out += value;
  }
  out.push_back('\n');
}

}  // namespace qv::host
