// The crypto primitives the web process gives the page (window.quovaneHostCrypto), from OpenSSL:
// the same five the browser build takes from @noble, with the same contract, writing into the
// caller's buffers. The framing, key derivation and Base64 stay in the core.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace qv::host::page_crypto {

inline constexpr std::size_t kKeySize = 32, kIvSize = 16, kBlockSize = 16;

void md5(std::span<const std::uint8_t> data, std::uint8_t out[16]);
void sha256(std::span<const std::uint8_t> data, std::uint8_t out[32]);

// The ciphertext length for `plainLength` bytes: PKCS#7 always adds 1 to 16 bytes.
constexpr std::size_t paddedLength(std::size_t plainLength) {
  return plainLength / kBlockSize * kBlockSize + kBlockSize;
}

// AES-256-CBC with PKCS#7 padding. `out` needs paddedLength(data.size()) bytes; answers that
// length. Throws std::invalid_argument on a wrong key or IV size or a short `out`.
std::size_t aesCbcEncrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                          std::span<const std::uint8_t> data, std::span<std::uint8_t> out);

// `out` needs data.size() bytes; answers the plaintext length, or nothing when the length is
// no multiple of the block size or the padding is wrong. Throws like aesCbcEncrypt.
std::optional<std::size_t> aesCbcDecrypt(std::span<const std::uint8_t> key,
                                         std::span<const std::uint8_t> iv,
                                         std::span<const std::uint8_t> data,
                                         std::span<std::uint8_t> out);

// PBKDF2-HMAC-SHA256 of `password` into `out` (its whole length). Throws std::invalid_argument
// on a zero iteration count or an empty or oversized output.
void pbkdf2Sha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                  std::uint32_t iterations, std::span<std::uint8_t> out);

}  // namespace qv::host::page_crypto
