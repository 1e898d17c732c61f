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
constexpr std::string_view kTag = "QV1:";
constexpr int kSaltSize = 8;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

struct KeyAndIv {
  unsigned char key[32];
  unsigned char iv[16];
};

KeyAndIv derive(std::string_view passphrase, const unsigned char* salt) {
  KeyAndIv out;
  if (EVP_BytesToKey(EVP_aes_256_cbc(), EVP_md5(), salt,
                     reinterpret_cast<const unsigned char*>(passphrase.data()),
                     static_cast<int>(passphrase.size()), 1, out.key, out.iv) != 32) {
    throw std::runtime_error("the key could not be derived");
  }
  return out;
}

// AES-256-CBC one way or the other; nothing when decrypting meets a wrong padding.
std::optional<std::string> run(bool encrypt, const KeyAndIv& keys, std::string_view data) {
  if (data.size() > INT_MAX - 32) throw std::invalid_argument("the value is too large");
  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!context || EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, keys.key, keys.iv,
                                    encrypt ? 1 : 0) != 1) {
    throw std::runtime_error("AES-256-CBC is unavailable");
  }
  std::string out(data.size() + 32, '\0');
  int written = 0, last = 0;
  auto* target = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(context.get(), target, &written,
                       reinterpret_cast<const unsigned char*>(data.data()),
                       static_cast<int>(data.size())) != 1 ||
      EVP_CipherFinal_ex(context.get(), target + written, &last) != 1) {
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
  out.resize(static_cast<std::size_t>(length) - padding);
  return out;
}

std::string toBase64(std::string_view bytes) {
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

}  // namespace

std::optional<std::string> openStoredValue(std::string_view stored,
                                           const std::vector<std::string>& passphrases) {
  const auto bytes = fromBase64(stored);
  if (!bytes || bytes->size() < kSalted.size() + kSaltSize + 16 || !bytes->starts_with(kSalted)) {
    return std::nullopt;
  }
  const auto* salt = reinterpret_cast<const unsigned char*>(bytes->data() + kSalted.size());
  const std::string_view sealed = std::string_view(*bytes).substr(kSalted.size() + kSaltSize);
  for (const auto& passphrase : passphrases) {
    auto text = run(false, derive(passphrase, salt), sealed);
    if (text && text->starts_with(kTag)) return text->substr(kTag.size());
  }
  return std::nullopt;
}

std::string sealStoredValue(std::string_view text, std::string_view passphrase) {
  unsigned char salt[kSaltSize];
  if (RAND_bytes(salt, kSaltSize) != 1) throw std::runtime_error("no random salt");
  std::string plain;
  plain.reserve(kTag.size() + text.size());
  plain.append(kTag).append(text);
  std::string bytes(kSalted);
  bytes.append(reinterpret_cast<const char*>(salt), kSaltSize);
  bytes.append(*run(true, derive(passphrase, salt), plain));
  return toBase64(bytes);
}

void appendRowLine(std::string& out, std::int64_t id, std::string_view value,
                   const std::vector<std::string>& passphrases) {
  out += std::to_string(id);
  out.push_back('\t');
  std::optional<std::string> text;
  if (!passphrases.empty()) text = openStoredValue(value, passphrases);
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
