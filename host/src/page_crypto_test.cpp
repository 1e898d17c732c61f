/*
 * Checks the crypto functions against published vectors, by round trips at lengths around the
 * block size, and with input they must refuse. The hex helpers turn vectors into bytes and results
 * back into text, so a mismatch prints readably. Two kinds of refusal are kept apart: ciphertext
 * that cannot be decrypted gives an empty answer, while wrong sizes from the caller throw.
 */
#include "page_crypto.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qv::host::page_crypto {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads two digits per byte, so "0a1" gives the single byte 10; an odd last digit is dropped.
Bytes fromHex(std::string_view hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

std::string toHex(std::span<const std::uint8_t> bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // High half first: 0x5a gives digits[5] and digits[10], "5a".
  for (std::uint8_t b : bytes) out += {digits[b >> 4], digits[b & 15]};
  return out;
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

TEST(PageCrypto, DigestsMatchPublishedVectors) {
  std::uint8_t md[16], sha[32];
  md5(text("abc"), md);
  EXPECT_EQ(toHex(md), "900150983cd24fb0d6963f7d28e17f72");
  md5({}, md);
  EXPECT_EQ(toHex(md), "d41d8cd98f00b204e9800998ecf8427e");
  sha256(text("abc"), sha);
  EXPECT_EQ(toHex(sha), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// SP 800-38A F.2.5 (CBC-AES256), whose four blocks PKCS#7 follows with a block of padding.
const Bytes kKey = fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const Bytes kIv = fromHex("000102030405060708090a0b0c0d0e0f");
const Bytes kPlain = fromHex(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
const std::string kCipherHex =
    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";

TEST(PageCrypto, AesCbcMatchesTheStandardVectorAndRoundTrips) {
  Bytes sealed(paddedLength(kPlain.size()));
  // 64 bytes of plaintext are already whole blocks, so padding adds a full one: 64 + 16 = 80.
  ASSERT_EQ(aesCbcEncrypt(kKey, kIv, kPlain, sealed), 80u);
  // The vector has no padding block, so only the first 64 bytes are compared.
  EXPECT_EQ(toHex(std::span(sealed).first(64)), kCipherHex);
  Bytes opened(sealed.size());
  // The buffer must be as long as the ciphertext, 80 bytes, though only 64 come back; hence the
  // resize before comparing.
  EXPECT_EQ(aesCbcDecrypt(kKey, kIv, sealed, opened), kPlain.size());
  opened.resize(kPlain.size());
  EXPECT_EQ(opened, kPlain);
}

TEST(PageCrypto, EveryLengthRoundTripsIntoExactBuffers) {
  // Lengths on both sides of a block boundary: 15 pads to 16, but 16 and 17 both pad to 32, and
  // 1000 to 1008.
  for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 1000u}) {
    const Bytes plain(length, 0x5a);
    Bytes sealed(paddedLength(length));  // exactly the padded length, as the core gives it
    ASSERT_EQ(aesCbcEncrypt(kKey, kIv, plain, sealed), sealed.size()) << length;
    Bytes opened(sealed.size());  // exactly the ciphertext length
    ASSERT_EQ(aesCbcDecrypt(kKey, kIv, sealed, opened), length) << length;
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), opened.begin())) << length;
  }
}

TEST(PageCrypto, DecryptRefusesWrongPaddingKeyAndLength) {
  Bytes sealed(paddedLength(kPlain.size()));
  aesCbcEncrypt(kKey, kIv, kPlain, sealed);
  Bytes out(sealed.size());
  Bytes otherKey = kKey;
  // One flipped bit in a copy of the key. All inputs are fixed, so the padding check has the same
  // outcome on every run.
  otherKey[0] ^= 1;
  EXPECT_EQ(aesCbcDecrypt(otherKey, kIv, sealed, out), std::nullopt);  // garbage padding
  // 40 bytes are two and a half blocks, refused by length before any decryption.
  EXPECT_EQ(aesCbcDecrypt(kKey, kIv, std::span(sealed).first(40), out), std::nullopt);
  EXPECT_EQ(aesCbcDecrypt(kKey, kIv, {}, out), std::nullopt);
}

TEST(PageCrypto, WrongSizesAreCallerErrors) {
  // 80 bytes is exactly what encrypting kPlain needs, and 79 is one short.
  Bytes out(80), shortOut(79);
  EXPECT_THROW(aesCbcEncrypt(std::span(kKey).first(16), kIv, kPlain, out), std::invalid_argument);
  EXPECT_THROW(aesCbcEncrypt(kKey, std::span(kIv).first(8), kPlain, out), std::invalid_argument);
  EXPECT_THROW(aesCbcEncrypt(kKey, kIv, kPlain, shortOut), std::invalid_argument);
  // Here `out` serves as an 80-byte ciphertext; its content does not matter, as the size check
  // throws first.
  EXPECT_THROW(aesCbcDecrypt(kKey, kIv, out, shortOut), std::invalid_argument);
}

// The published PBKDF2-HMAC-SHA256 vectors for the inputs of RFC 6070.
TEST(PageCrypto, Pbkdf2MatchesPublishedVectorsAndRefusesBadSizes) {
  Bytes out(32);
  for (auto [iterations, hex] : {std::pair<std::uint32_t, std::string>{1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
                                 {4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"}}) {
    pbkdf2Sha256(text("password"), text("salt"), iterations, out);
    EXPECT_EQ(toHex(out), hex) << iterations;
  }
  EXPECT_THROW(pbkdf2Sha256(text("password"), text("salt"), 0, out), std::invalid_argument);
  // The buffer's size is the key length asked for, so an empty vector asks for zero bytes.
  Bytes none;
  EXPECT_THROW(pbkdf2Sha256(text("password"), text("salt"), 1, none), std::invalid_argument);
}

}  // namespace
}  // namespace qv::host::page_crypto
