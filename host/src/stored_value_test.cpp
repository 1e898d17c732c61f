#include "stored_value.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>

namespace qv::host {
namespace {

// Made with: printf 'QV1:[{"id":"a"}]' | openssl enc -aes-256-cbc -md md5 -a -A -pass pass:secret
constexpr const char* kFromOpenssl = "U2FsdGVkX1+2KyN7f/XUFGO7kqwMQZg3/dGzR83HGj9iPXX1isZC7OekHN9fXje4";
// The same for 'no tag': a value of the format that is no record of the program.
constexpr const char* kUntagged = "U2FsdGVkX183v21ibh2Tz6pTwLX/8wPUMTB4etvSSi4=";

TEST(StoredValue, OpensWhatOpensslSealsAndTheOtherWayRound) {
  EXPECT_EQ(openStoredValue(kFromOpenssl, {"wrong", "secret"}), R"([{"id":"a"}])");
  EXPECT_EQ(openStoredValue(kFromOpenssl, {"wrong"}), std::nullopt);
  EXPECT_EQ(openStoredValue(kUntagged, {"secret"}), std::nullopt);
  for (const char* damaged : {"", "U2FsdGVkX1+2", "not base64 at all!", "U2FsdGVkX1+2KyN7f/XUFGO7kqwMQZg3"}) {
    EXPECT_EQ(openStoredValue(damaged, {"secret"}), std::nullopt) << damaged;
  }
  for (const std::string text : {std::string(), std::string("caf\xc3\xa9 \xe2\x82\xb9"), std::string(100000, 'x')}) {
    const std::string sealed = sealStoredValue(text, "pass phrase");
    EXPECT_TRUE(sealed.starts_with("U2FsdGVkX1"));
    EXPECT_EQ(sealed.find('\n'), std::string::npos);  // one line, as the core writes
    EXPECT_EQ(openStoredValue(sealed, {"pass phrase"}), text);
  }
  EXPECT_NE(sealStoredValue("same", "p"), sealStoredValue("same", "p"));  // fresh salt
}

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr), 1);
  std::string hex;
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

// Made with a fixed salt (openssl leaves its header out then, so it is put in front):
//   sealed() { (printf 'Salted__\x00\x11\x22\x33\x44\x55\x66\x77';
//     openssl enc -aes-256-cbc -md md5 -S 0011223344556677 -pass pass:secret) | base64 -w0; }
//   printf 'QV1:' | sealed;  printf 'QV1:[{"id":"a"}]' | sealed
//   (printf 'QV1:['; seq -f '"row %g"' 0 19999 | paste -sd, | tr -d '\n'; printf ']') | sealed | sha256sum
TEST(StoredValue, ASealerFedInPartsWritesWhatOpensslWritesForTheWholeText) {
  const StoredValueSealer::Salt salt{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  std::string rows = "[";
  for (int n = 0; n < 20000; ++n) rows += (n == 0 ? "\"row " : ",\"row ") + std::to_string(n) + "\"";
  rows += "]";
  const struct {
    const char* name;
    std::string text;
    std::string sealed;  // or its SHA-256, for one too long to show
  } cases[] = {
      {"empty", "", "U2FsdGVkX18AESIzRFVmd3/a2a6Ogf9ktdqnIYmVtDI="},
      {"short", R"([{"id":"a"}])", "U2FsdGVkX18AESIzRFVmdyBMXd3XeI9FBCRW7OmDYe37HKZNYoOmlULDDViZkOpT"},
      {"several slices of the cipher", rows, "051416a6123f80fa9359131d5d87fd383d1265ac06ca502522b400d84b7ca760"},
  };
  for (const auto& c : cases) {
    // One byte at a time, parts that split the cipher's blocks and Base64's groups, parts
    // longer than the cipher's slices, the whole text at once.
    for (const std::size_t part : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{65537},
                                   c.text.size() + 1}) {
      StoredValueSealer sealer("secret", salt);
      std::string out;
      for (std::size_t at = 0; at < c.text.size(); at += part) sealer.add(std::string_view(c.text).substr(at, part), out);
      sealer.finish(out);
      EXPECT_EQ(out.size() > 1000 ? sha256Hex(out) : out, c.sealed) << c.name << ", parts of " << part;
      EXPECT_EQ(openStoredValue(out, {"secret"}), c.text) << c.name;
    }
  }
}

TEST(StoredValue, ARowIsOpenedForThePageOnlyWhenItsTextIsOneLineOfUtf8) {
  const struct {
    const char* name;
    std::string value;
    std::vector<std::string> passphrases;
    std::string line;
  } cases[] = {
      {"opened", kFromOpenssl, {"wrong", "secret"}, "7\t\t[{\"id\":\"a\"}]\n"},
      {"no passphrase fits", kFromOpenssl, {"wrong"}, std::string("7\t") + kFromOpenssl + "\n"},
      {"no passphrases given", kFromOpenssl, {}, std::string("7\t") + kFromOpenssl + "\n"},
      {"no stored value", "not a stored value", {"secret"}, "7\tnot a stored value\n"},
      {"a line break", sealStoredValue("[1,\n2]", "p"), {"p"}, ""},
      {"no UTF-8", sealStoredValue("\"\xff\"", "p"), {"p"}, ""},
  };
  for (const auto& c : cases) {
    std::string out = "before\n";
    appendRowLine(out, 7, c.value, c.passphrases);
    // Left sealed: the page opens it (or finds it unreadable) as it would any row.
    EXPECT_EQ(out, "before\n" + (c.line.empty() ? "7\t" + c.value + "\n" : c.line)) << c.name;
  }
}

}  // namespace
}  // namespace qv::host
