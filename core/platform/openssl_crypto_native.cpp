/*
 * Computes digests, AES-256-CBC and PBKDF2 through OpenSSL. Both hash methods go through one
 * helper that turns an OpenSSL error into an exception. The two cipher methods each take a fresh
 * context, size the output for the worst case, let OpenSSL write into it, then trim it to the
 * bytes produced.
 */
#include "core/platform/openssl_crypto.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace qv::platform {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The deleter frees the context on every way out, the throwing ones included.
CipherContext newContext() {
  CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) throw std::bad_alloc();
  return ctx;
}

void digest(const EVP_MD* md, const uint8_t* data, size_t length, uint8_t* out) {
  if (EVP_Digest(data, length, out, nullptr, md, nullptr) != 1) {
    throw std::runtime_error("digest failed");
  }
}

}  // namespace

void OpenSslCrypto::md5(const uint8_t* data, size_t length, uint8_t out[16]) {
  digest(EVP_md5(), data, length, out);
}

void OpenSslCrypto::sha256(const uint8_t* data, size_t length, uint8_t out[32]) {
  digest(EVP_sha256(), data, length, out);
}

void OpenSslCrypto::aes256cbcEncrypt(const uint8_t key[32], const uint8_t iv[16],
                                     const uint8_t* data, size_t length,
                                     std::vector<uint8_t>& out) {
  auto ctx = newContext();
  const size_t start = out.size();
  // Padding adds 1 to 16 bytes, so 16 spare ones are enough: 20 bytes reserve 36 and produce 32,
  // and 16 also produce 32. Resizing may move the buffer, so `data` must not point into `out`.
  out.resize(start + length + 16);
  uint8_t* at = out.data() + start;
  int written = 0, last = 0;
  if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv) != 1 ||
      EVP_EncryptUpdate(ctx.get(), at, &written, data, static_cast<int>(length)) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), at + written, &last) != 1) {
    throw std::runtime_error("AES-256-CBC encryption failed");
  }
  out.resize(start + static_cast<size_t>(written + last));
}

bool OpenSslCrypto::aes256cbcDecrypt(const uint8_t key[32], const uint8_t iv[16],
                                     const uint8_t* data, size_t length,
                                     std::vector<uint8_t>& out) {
  // Padded ciphertext holds at least one whole block, so an empty input is refused too. `out`
  // keeps its old contents here, unlike in the failure below.
  if (length == 0 || length % 16 != 0) return false;
  auto ctx = newContext();
  out.resize(length);
  int written = 0, last = 0;
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv) != 1 ||
      EVP_DecryptUpdate(ctx.get(), out.data(), &written, data, static_cast<int>(length)) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &last) != 1) {
    // Blocks decrypted before the padding check failed are already in `out`; clearing keeps them
    // from being taken for plaintext.
    out.clear();
    return false;
  }
  out.resize(static_cast<size_t>(written + last));
  return true;
}

void OpenSslCrypto::pbkdf2HmacSha256(std::string_view password, const uint8_t* salt,
                                     size_t saltLength, uint32_t iterations, uint8_t* out,
                                     size_t outLength) {
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt,
                        static_cast<int>(saltLength), static_cast<int>(iterations), EVP_sha256(),
                        static_cast<int>(outLength), out) != 1) {
    throw std::runtime_error("PBKDF2-HMAC-SHA256 failed");
  }
}

}  // namespace qv::platform
