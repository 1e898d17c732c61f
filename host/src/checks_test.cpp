/*
 * Table-driven tests of the text checks, pinned to literal error texts rather than to the
 * constants, so a change of wording shows up here. A loop runs the cases through one check and
 * prints the input on a mismatch, and the remaining cases still run. The last test feeds raw byte
 * sequences to the UTF-8 validator and the replacer.
 */
#include "checks.h"

#include <gtest/gtest.h>

namespace qv::host {
namespace {

// An input with the error text it should give; nullopt means the check lets it through.
struct TextCase {
  std::string input;
  std::optional<std::string> expected;
};

TEST(PathCheck, RefusesEmptyAndControlCharactersOnly) {
  // The explicit length 3 keeps the NUL inside the string, since a plain literal would end at it.
  // The U+00A0 row sits just past the C1 range, which ends at U+009F.
  const std::vector<TextCase> cases{
      {"", "Empty path"},
      {"   ", std::nullopt},
      {"C:\\backup\\x.json", std::nullopt},
      {"../relative/./x.json", std::nullopt},
      {"\\\\server\\share\\x.json", std::nullopt},
      {"a\tb.json", "Path contains invalid control characters"},
      {std::string("a\0b", 3), "Path contains invalid control characters"},
      {"a\x1f.json", "Path contains invalid control characters"},
      {"a\x7f.json", "Path contains invalid control characters"},      // DEL
      {"a\xc2\x85.json", "Path contains invalid control characters"},  // U+0085
      {"a\xc2\x9f.json", "Path contains invalid control characters"},  // U+009F
      {"a\xc2\xa0.json", std::nullopt},                                // U+00A0 is printable
      {"caf\xc3\xa9/\xe0\xa4\x95.json", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(checkPath(c.input), c.expected) << c.input;
}

TEST(ExtensionCheck, AcceptsExactlyJsonInAnyCase) {
  // "dir.json/" is refused because its file name part is empty, and "a.json5" because its
  // extension has five characters.
  const std::vector<std::pair<std::string, bool>> cases{
      {"a.json", true},   {"B.JSON", true},       {"c.d.Json", true},   {"dir/x.json", true},
      {"..json", true},   {".json", false},       {"a.json5", false},   {"a.", false},
      {"a.txt", false},   {"..", false},          {"json", false},      {"notes.txt", false},
      {"dir.json/", false}, {"a.jsn", false},
  };
  for (const auto& [path, passes] : cases) EXPECT_EQ(hasJsonExtension(path), passes) << path;
}

TEST(OpenUrlCheck, AllowsOnlyLowerCaseTelWithoutControlCharacters) {
  const std::vector<TextCase> cases{
      {"tel:+100", std::nullopt},
      {"tel:", std::nullopt},
      {"tel:+91 80 4718 2290;ext=2", std::nullopt},
      {"TEL:123", "Only tel: URLs are supported"},
      {"Tel:123", "Only tel: URLs are supported"},
      {"https://example.com", "Only tel: URLs are supported"},
      {"", "Only tel: URLs are supported"},
      {" tel:1", "Only tel: URLs are supported"},
      {"tel:1\n2", "URL contains invalid characters"},
      {"tel:1\xc2\x85", "URL contains invalid characters"},
      {"mailto:x\n", "Only tel: URLs are supported"},  // the scheme is checked first
  };
  for (const auto& c : cases) EXPECT_EQ(checkTelUrl(c.input), c.expected) << c.input;
}

TEST(Utf8, ValidatesAndReplacesMalformedSequences) {
  EXPECT_TRUE(isValidUtf8("plain \xe2\x82\xb9 text"));
  EXPECT_FALSE(isValidUtf8("\xff"));
  EXPECT_FALSE(isValidUtf8("\xc0\xaf"));          // overlong "/"
  EXPECT_FALSE(isValidUtf8("\xed\xa0\x80"));      // a surrogate
  EXPECT_FALSE(isValidUtf8("\xe2\x82"));          // cut short
  // The literal is split because a hex escape takes in as many hex digits as follow, and "b" is
  // one.
  EXPECT_EQ(toValidUtf8("a\xff" "b"), "a\xef\xbf\xbd" "b");
  EXPECT_EQ(toValidUtf8("ok\xe2\x82\xb9"), "ok\xe2\x82\xb9");
}

}  // namespace
}  // namespace qv::host
