// The crypto primitives from OpenSSL, for native builds (tests, benchmarks, tools).
#pragma once

#include "core/platform/services.h"

namespace qv::platform {

// Implements the Crypto primitives on OpenSSL's EVP functions and keeps no state between calls.
// Encryption appends to the caller's buffer, while decryption replaces its contents. A failed
// decryption is answered with false; the other methods throw when OpenSSL reports an error.
class OpenSslCrypto final : public Crypto {
 public:
  void md5(const uint8_t* data, size_t length, uint8_t out[16]) override;
  void sha256(const uint8_t* data, size_t length, uint8_t out[32]) override;
  void aes256cbcEncrypt(const uint8_t key[32], const uint8_t iv[16], const uint8_t* data,
                        size_t length, std::vector<uint8_t>& out) override;
  bool aes256cbcDecrypt(const uint8_t key[32], const uint8_t iv[16], const uint8_t* data,
                        size_t length, std::vector<uint8_t>& out) override;
  void pbkdf2HmacSha256(std::string_view password, const uint8_t* salt, size_t saltLength,
                        uint32_t iterations, uint8_t* out, size_t outLength) override;
};

}  // namespace qv::platform
