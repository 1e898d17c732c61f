/*
 * Checks the cipher in both directions against the openssl command: fixture vectors are decrypted
 * here, and values written here are decrypted by openssl in a shell. Other tests cover salts,
 * candidate order and rejected input. The command-line test needs a POSIX system with openssl on
 * the path and a writable /tmp.
 */
#include "core/storage/value_cipher.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/platform/test_services.h"
#include "core/storage/text_codec.h"

namespace qv::storage {
namespace {

// A missing fixture leaves the text empty, and parse then throws, so the test fails instead of
// passing over no vectors.
boost::json::value loadFixture(const std::string& name) {
  std::ifstream in(std::string(QV_TEST_FIXTURES) + "/storage/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return boost::json::parse(text.str());
}

std::string shellQuote(const std::string& s) {
  std::string out = "'";
  // A single quote cannot be escaped inside single quotes, so it closes the string, adds an
  // escaped quote and reopens it: a'b becomes 'a'\''b'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs `openssl enc -d` on a stored text, as an operator would to inspect a data file.
std::optional<std::string> opensslDecrypt(const std::string& stored, const std::string& pass) {
  // A writable array, because mkstemp replaces the X characters in place.
  char path[] = "/tmp/qv-stored-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return std::nullopt;
  FILE* file = fdopen(fd, "w");
  std::fputs(stored.c_str(), file);
  std::fclose(file);
  // The -A option makes openssl read the Base64 as one line, which is how base64Encode writes it.
  const std::string command = "openssl enc -d -aes-256-cbc -md md5 -a -A -pass pass:" +
                              shellQuote(pass) + " -in " + path + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  // Removed only after pclose, when openssl has finished reading the file.
  std::remove(path);
  if (status != 0) return std::nullopt;
  return out;
}

struct ValueCipherTest : ::testing::Test {
  platform::TestServices env;
  // The cipher keeps references to the services, so env must be declared before it and outlive it.
  ValueCipher cipher{env.crypto, env.random};
};

TEST_F(ValueCipherTest, DecryptsVectorsMadeWithTheOpensslCommand) {
  const auto fixture = loadFixture("openssl_vectors.json");
  for (const auto& item : fixture.at("vectors").as_array()) {
    const auto& v = item.as_object();
    SCOPED_TRACE(std::string(v.at("name").as_string()));
    std::string out;
    const bool ok = cipher.decrypt(std::string(v.at("stored").as_string()),
                                   {std::string(v.at("passphrase").as_string())}, out);
    ASSERT_EQ(ok, v.at("decrypts").as_bool());
    // The fixture's plaintext includes the tag, which decrypt has removed.
    if (ok) EXPECT_EQ("QV1:" + out, std::string(v.at("plaintext").as_string()));
  }
}

TEST_F(ValueCipherTest, WrittenValuesDecryptWithTheOpensslCommand) {
  // Lengths around the first block (the tag plus 12 bytes) and whole blocks, where the
  // sealing is split, beside ordinary records.
  for (const std::string record :
       {std::string("[1,2,3]"), std::string(""), std::string("{\"n\":\"Café ₹ 🎫\"}"),
        std::string(5000, 'z'), std::string(11, 'a'), std::string(12, 'b'), std::string(13, 'c'),
        std::string(28, 'd'), std::string(29, 'e')}) {
    const std::string stored = cipher.encrypt("qvdev:0123456789abcdef01234567", record);
    // Ten symbols hold 60 of the header's 64 bits. The eleventh already mixes in two bits of salt,
    // so it cannot be part of a fixed prefix.
    EXPECT_TRUE(stored.starts_with("U2FsdGVkX1"));  // Base64 of "Salted__"
    EXPECT_EQ(opensslDecrypt(stored, "qvdev:0123456789abcdef01234567"), "QV1:" + record);
  }
}

TEST_F(ValueCipherTest, EveryWriteUsesAFreshSalt) {
  // Relies on env.random giving different bytes on successive calls.
  EXPECT_NE(cipher.encrypt("p", "same record"), cipher.encrypt("p", "same record"));
}

TEST_F(ValueCipherTest, TriesCandidatesInOrderAndRejectsWhatIsNotTheFormat) {
  const std::string stored = cipher.encrypt("second", "{\"a\":1}");
  std::string out;
  EXPECT_TRUE(cipher.decrypt(stored, {"first", "second"}, out));
  EXPECT_EQ(out, "{\"a\":1}");
  EXPECT_FALSE(cipher.decrypt(stored, {"first"}, out));

  // The entries fail at different steps: "hello" and "[1,2]" as Base64, the bare header and salt
  // on length, and the wrong header only at the comparison, since its 32 bytes are long enough.
  // The cut value drops from 32 bytes to 30, below the minimum.
  const std::string notTheFormat[] = {
      "",                                        // nothing
      "hello",                                   // not Base64 of the format
      "[1,2]",                                   // plain JSON
      base64Encode("Salted__12345678"),          // header and salt without ciphertext
      base64Encode("Salted_X12345678abcdefghijklmnop"),  // wrong header
      stored.substr(0, stored.size() - 4),       // ciphertext cut short of a block
  };
  for (const auto& text : notTheFormat) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(cipher.decrypt(text, {"second"}, out));
  }
}

TEST_F(ValueCipherTest, PlaintextThatIsNotUtf8FailsTheCandidate) {
  // Encrypt "QV1:" + an invalid byte under the raw primitives, framed by hand.
  uint8_t salt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t keyIv[48];
  cipher.deriveKeyAndIv("p", salt, keyIv);
  // C3 opens a two-byte sequence but 28 is no continuation byte. The tag is correct, so only the
  // UTF-8 check can refuse this value.
  const uint8_t plain[] = {'Q', 'V', '1', ':', 0xC3, 0x28};
  std::vector<uint8_t> sealed;
  env.crypto.aes256cbcEncrypt(keyIv, keyIv + 32, plain, sizeof plain, sealed);
  // The salt is added with an explicit length because the array has no terminating zero.
  std::string framed = "Salted__" + std::string(reinterpret_cast<char*>(salt), 8) +
                       std::string(sealed.begin(), sealed.end());
  std::string out;
  EXPECT_FALSE(cipher.decrypt(base64Encode(framed), {"p"}, out));
}

}  // namespace
}  // namespace qv::storage
