/*
 * Checks the codec against fixed tables of input and expected output, including malformed text.
 * The Base64 cases go through the decode helper, the UTF-8 cases run validation and repair on the
 * same bytes, and the comparison test flips one bit at each position.
 */
#include "core/storage/text_codec.h"

#include <gtest/gtest.h>

namespace qv::storage {
namespace {

// Keeps failure apart from an empty result: nullopt means refused, while "" decodes to an empty
// string.
std::optional<std::string> decode(std::string_view text) {
  std::vector<uint8_t> out;
  if (!base64Decode(text, out)) return std::nullopt;
  return std::string(out.begin(), out.end());
}

TEST(Base64, EncodesWithPaddingAndDecodesForgivingly) {
  EXPECT_EQ(base64Encode(""), "");
  EXPECT_EQ(base64Encode("f"), "Zg==");
  EXPECT_EQ(base64Encode("fo"), "Zm8=");
  EXPECT_EQ(base64Encode("foo"), "Zm9v");
  // FB FF splits into symbols 62, 63 and 60, which covers both non-alphanumeric characters of the
  // alphabet.
  EXPECT_EQ(base64Encode("\xFB\xFF"), "+/8=");
  struct Case {
    const char* text;
    std::optional<std::string> decoded;
  } cases[] = {
      {"Zm9vYg==", "foob"}, {"Zm9vYg", "foob"},   {" Zm9v\nYg==\r\n", "foob"},
      {"Zm9vY", std::nullopt},  // a single symbol left over
      {"Zm9vYg=", std::nullopt}, {"Zm9vYg===", std::nullopt}, {"Zm=9v", std::nullopt},
      {"Zm9v-_", std::nullopt},  // URL-safe alphabet is not accepted
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.text), c.decoded) << c.text;
}

TEST(Utf8, ValidatesStrictlyAndRepairsLikeTheBrowserDecoder) {
  struct Case {
    std::string bytes;
    bool valid;
    std::string repaired;
  } cases[] = {
      {"plain ₹ 🎫", true, "plain ₹ 🎫"},
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},          // overlong '/'
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"a\xE2\x82", false, "a\xEF\xBF\xBD"},                     // cut short at the end
      {"\xE2\x82x", false, "\xEF\xBF\xBDx"},
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(isValidUtf8(data, c.bytes.size()), c.valid) << c.bytes;
    EXPECT_EQ(toWellFormedUtf8(data, c.bytes.size()), c.repaired) << c.bytes;
  }
}

TEST(SameText, FindsADifferenceAnywhere) {
  const std::string base = "U2FsdGVkX1+abcdefghijklmnopqrstu";  // 32 bytes: whole and partial words
  EXPECT_TRUE(sameText(base, base));
  EXPECT_TRUE(sameText("", ""));
  EXPECT_FALSE(sameText(base, base.substr(0, 31)));
  for (size_t at = 0; at < base.size(); ++at) {
    std::string other = base;
    other[at] ^= 1;
    EXPECT_FALSE(sameText(base, other)) << at;
    // Cuts both texts just after the changed byte: at = 9 leaves one whole word and a two-byte
    // tail with the difference in its last byte.
    EXPECT_FALSE(sameText(base.substr(0, at + 1), other.substr(0, at + 1))) << at;  // in the tail
  }
}

}  // namespace
}  // namespace qv::storage
