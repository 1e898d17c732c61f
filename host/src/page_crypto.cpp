/*
 * Wraps OpenSSL's digests, AES-256-CBC and PBKDF2 in functions that write into buffers the caller
 * owns and keep nothing between calls. Both cipher directions start in begin, which checks the
 * sizes and sets up a context, then make one update and one final call. Wrong sizes throw
 * std::invalid_argument and OpenSSL failures std::runtime_error, except that decryption answers
 * nothing once its context is ready.
 */
#include "page_crypto.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>
#include <stdexcept>

namespace qv::host::page_crypto {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The length of `out` is not checked here: it must hold the full digest, 16 bytes for MD5 and 32
// for SHA-256.
void digest(const EVP_MD* md, std::span<const std::uint8_t> data, std::uint8_t* out) {
  if (EVP_Digest(data.data(), data.size(), out, nullptr, md, nullptr) != 1)
    throw std::runtime_error("digest failed");
}

// A context ready to run AES-256-CBC over `data` into `out`, after the checks both ways share.
CipherContext begin(bool encrypt, std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                    std::span<const std::uint8_t> data, std::size_t outNeeded, std::size_t outSize) {
  if (key.size() != kKeySize) throw std::invalid_argument("the AES-256 key must be 32 bytes");
  if (iv.size() != kIvSize) throw std::invalid_argument("the CBC IV must be 16 bytes");
  if (outSize < outNeeded) throw std::invalid_argument("the output buffer is too small");
  // OpenSSL takes and reports lengths as int. The spare block keeps the padded output length
  // within int too, so neither the cast nor written + last can overflow.
  if (data.size() > INT_MAX - kBlockSize) throw std::invalid_argument("the input is too large");
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(),
                                encrypt ? 1 : 0) != 1)
    throw std::runtime_error("AES-256-CBC is unavailable");
  return ctx;
}

}  // namespace

void md5(std::span<const std::uint8_t> data, std::uint8_t out[16]) { digest(EVP_md5(), data, out); }

void sha256(std::span<const std::uint8_t> data, std::uint8_t out[32]) {
  digest(EVP_sha256(), data, out);
}

std::size_t aesCbcEncrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                          std::span<const std::uint8_t> data, std::span<std::uint8_t> out) {
  CipherContext ctx = begin(true, key, iv, data, paddedLength(data.size()), out.size());
  int written = 0, last = 0;
  // The update writes whole blocks and the final call puts the padded rest behind them: 20 bytes
  // give 16 and then 16, 32 in all.
  if (EVP_EncryptUpdate(ctx.get(), out.data(), &written, data.data(), static_cast<int>(data.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &last) != 1)
    throw std::runtime_error("AES-256-CBC encryption failed");
  return static_cast<std::size_t>(written + last);
}

std::optional<std::size_t> aesCbcDecrypt(std::span<const std::uint8_t> key,
                                         std::span<const std::uint8_t> iv,
                                         std::span<const std::uint8_t> data,
                                         std::span<std::uint8_t> out) {
  CipherContext ctx = begin(false, key, iv, data, data.size(), out.size());
  // Padding makes even an empty plaintext one block long, so empty input is no ciphertext. This
  // comes after begin, so a wrong key or IV size still throws here.
  if (data.empty() || data.size() % kBlockSize != 0) return std::nullopt;
  // With whole blocks in, OpenSSL writes at most data.size() bytes in all.
  int written = 0, last = 0;
  // Wrong padding shows only in the final call, when `out` may already hold decrypted bytes; after
  // an empty answer its content means nothing. A length says the padding was well formed, not that
  // the key was right.
  if (EVP_DecryptUpdate(ctx.get(), out.data(), &written, data.data(), static_cast<int>(data.size())) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &last) != 1)
    return std::nullopt;
  return static_cast<std::size_t>(written + last);
}

void pbkdf2Sha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                  std::uint32_t iterations, std::span<std::uint8_t> out) {
  // These limits keep each cast to int below exact.
  if (iterations == 0 || iterations > INT_MAX) throw std::invalid_argument("bad iteration count");
  if (out.empty() || out.size() > 1024) throw std::invalid_argument("bad derived key length");
  if (password.size() > INT_MAX || salt.size() > INT_MAX) throw std::invalid_argument("the input is too large");
  if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size()),
                        salt.data(), static_cast<int>(salt.size()), static_cast<int>(iterations),
                        EVP_sha256(), static_cast<int>(out.size()), out.data()) != 1)
    throw std::runtime_error("PBKDF2-HMAC-SHA256 failed");
}

}  // namespace qv::host::page_crypto
