#include "core/platform/json_text.h"

#include <gtest/gtest.h>

namespace qv::platform {
namespace {

TEST(JsonText, WritesNumbersAndStringsAsThePageDoes) {
  const struct {
    boost::json::value value;
    const char* text;
  } cases[] = {
      {80.0, "80"},
      {176.4, "176.4"},
      {0.1, "0.1"},
      {-23.6, "-23.6"},
      {-0.0, "0"},
      {1e21, "1e+21"},
      {1.5e-7, "1.5e-7"},
      {0.000001, "0.000001"},
      {1e20, "100000000000000000000"},
      {-1.5e-7, "-1.5e-7"},
      {123456.789, "123456.789"},
      {1.25e-5, "0.0000125"},
      {0.9000000000000001, "0.9000000000000001"},
      {int64_t{-5}, "-5"},
      {-42.0, "-42"},
      {9007199254740993.0, "9007199254740992"},
      {123456789012345680000.0, "123456789012345680000"},
      {"a\"b\\c\n\x01₹", "\"a\\\"b\\\\c\\n\\u0001₹\""},
      {boost::json::parse(R"({"b":1,"a":[true,null,2.5]})"), R"({"b":1,"a":[true,null,2.5]})"},
      // Out of range in a file read in (infinity; 0e919 parses as NaN): null, as the page
      // writes them, where the library's own writer gives "Infinity", which no parser reads.
      {boost::json::parse("[1e999,-1e999,0e919]"), "[null,null,null]"},
  };
  for (const auto& c : cases) EXPECT_EQ(toJsonText(c.value), c.text);
}

TEST(JsonText, EscapesAtEveryPositionOfALongString) {
  // Strings are scanned eight bytes at a time: put each kind of escape before, inside and
  // after such a word, and compare with Boost.JSON's own writer (same escapes for these).
  for (const char special : {'"', '\\', '\n', '\x1f', '\x7f'}) {
    for (size_t at = 0; at < 19; ++at) {
      std::string text = "abcdefghijklmnopqrs₹";
      text[at] = special;
      SCOPED_TRACE(at);
      EXPECT_EQ(toJsonText(boost::json::string(text)), boost::json::serialize(boost::json::string(text)));
    }
  }
}

TEST(JsonText, AppendsAfterWhatIsThere) {
  std::string out = "QV1:";
  appendJsonText(out, boost::json::parse(R"([{"a":"x"},2])"));
  EXPECT_EQ(out, R"(QV1:[{"a":"x"},2])");
}

TEST(JsonText, NonAsciiBecomesEscapesOfTheSameCharacters) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  const Case cases[] = {
      {R"({"a":"plain"})", R"({"a":"plain"})"},
      {"{\"caf\xc3\xa9\":\"\xe2\x82\xb9" "5 \xe2\x80\x94 \xe0\xa4\xa8\"}", R"({"caf\u00e9":"\u20b95 \u2014 \u0928"})"},
      {"[\"\xf0\x9f\x98\x80\"]", R"(["\ud83d\ude00"])"},  // past U+FFFF: a surrogate pair
      // Malformed: a lone continuation byte, a cut sequence, an overlong form, a surrogate.
      {"[\"\x80|\xe2\x82|\xc0\xaf|\xed\xa0\x80\"]",
       R"(["\ufffd|\ufffd\ufffd|\ufffd\ufffd|\ufffd\ufffd\ufffd"])"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    escapeNonAscii(text);
    EXPECT_EQ(text, c.escaped);
  }
  // Valid input keeps its meaning.
  std::string text = cases[1].text;
  escapeNonAscii(text);
  EXPECT_EQ(boost::json::parse(text), boost::json::parse(cases[1].text));
}

TEST(JsonText, IndentedAsTheTwoSpaceLayoutOfThePage) {
  // JSON.stringify(value, null, 2) of the same values.
  const auto value = boost::json::parse(R"({"a":[],"b":{},"c":[1,{"d":"x\n","e":[null]}],"f":0.1})");
  std::string out;
  appendIndentedJsonText(out, value);
  EXPECT_EQ(out, "{\n  \"a\": [],\n  \"b\": {},\n  \"c\": [\n    1,\n    {\n      \"d\": \"x\\n\",\n"
                 "      \"e\": [\n        null\n      ]\n    }\n  ],\n  \"f\": 0.1\n}");
  out = "x";
  appendIndentedJsonText(out, boost::json::parse("[true]"), 2, 1);  // nested one level down
  EXPECT_EQ(out, "x[\n    true\n  ]");
}

}  // namespace
}  // namespace qv::platform
