#include "stored_value.h"

#include <gtest/gtest.h>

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
