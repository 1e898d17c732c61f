/*
 * Checks the slicing functions against tables of texts and the exact slices expected. Inner
 * spacing must survive unchanged, while the space around a value must not be part of its slice.
 */
#include "core/storage/json_members.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace qv::storage {
namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// Copies the slices into strings so that they compare by content. A refused text records a failure
// by itself, because the empty result would otherwise equal the expectation for {}.
Members membersOf(std::string_view text) {
  Members out;
  const auto members = objectMembers(text);
  if (!members) ADD_FAILURE() << "refused: " << text;
  else for (const auto& m : *members) out.emplace_back(m.name, std::string(m.text));
  return out;
}

TEST(JsonMembersTest, SlicesEachMemberOutOfTheText) {
  struct Case {
    const char* text;
    Members members;
  };
  const Case cases[] = {
      {R"({})", {}},
      {R"( { "a" : [1, 2] , "b":{"c":"}]"} } )", {{"a", "[1, 2]"}, {"b", R"({"c":"}]"})"}}},
      // Quotes, backslashes and brackets inside strings do not end or nest anything.
      {R"({"list":[{"n":"say \"hi\" [x]\\"},"{"],"s":"\\\"","n":-1.5e3,"t":true,"z":null})",
       {{"list", R"([{"n":"say \"hi\" [x]\\"},"{"])"}, {"s", R"("\\\"")"}, {"n", "-1.5e3"}, {"t", "true"},
        {"z", "null"}}},
      {R"({"pos\u005fproducts":[],"\u20b9":"rupee"})", {{"pos_products", "[]"}, {"\u20b9", R"("rupee")"}}},
      {R"({"a":1,"a":2})", {{"a", "1"}, {"a", "2"}}},  // both kept; the caller picks the last
      {"{\"deep\":[[[{\"x\":[]}]]]}\n", {{"deep", R"([[[{"x":[]}]]])"}}},
  };
  for (const auto& c : cases) {
    // Names the text in any failure message, since all cases share one assertion.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(membersOf(c.text), c.members);
  }
}

TEST(JsonMembersTest, RefusesWhatAParseWouldRefuseAndWhatIsNotAnObject) {
  // The array, the string and the number are valid JSON and fall only at the check for an opening
  // brace; the others already fail the parser's check, among them a raw 0xff byte, which is not
  // UTF-8, and a number with a leading zero.
  for (const char* text : {"", "   ", "[1,2]", "\"text\"", "12", R"({"a":1)", R"({"a":1}})", R"({"a":[1,]})",
                           R"({"a":1} trailing)", R"({"a":"unterminated})", R"({a:1})", "{\"a\":\"\xff\"}",
                           R"({"a":01})"}) {
    EXPECT_FALSE(objectMembers(text).has_value()) << text;
  }
}

TEST(JsonMembersTest, SlicesEachElementOfAnArray) {
  struct Case {
    const char* text;
    std::vector<std::string> elements;
  };
  const Case cases[] = {
      {"[]", {}},
      {" [ ] ", {}},
      // Brackets, commas and escaped quotes inside strings end nothing.
      {R"([{"a":"],\\"},[1,[2]] , -0.5e-2,"x\"]y",true, null ])",
       {R"({"a":"],\\"})", "[1,[2]]", "-0.5e-2", R"("x\"]y")", "true", "null"}},
      {"\n[\n  {\"id\":1},\n  {\"id\":2}\n]\n", {R"({"id":1})", R"({"id":2})"}},
      {R"({"a":[1]})", {}},  // not an array
      {"12", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> got;
    // The elements are views into the case's literal, copied here to match the expected type.
    for (const auto element : arrayElements(c.text)) got.emplace_back(element);
    EXPECT_EQ(got, c.elements);
  }
}

}  // namespace
}  // namespace qv::storage
