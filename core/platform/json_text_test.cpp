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
      {"a\"b\\c\n\x01₹", "\"a\\\"b\\\\c\\n\\u0001₹\""},
      {boost::json::parse(R"({"b":1,"a":[true,null,2.5]})"), R"({"b":1,"a":[true,null,2.5]})"},
  };
  for (const auto& c : cases) EXPECT_EQ(toJsonText(c.value), c.text);
}

}  // namespace
}  // namespace qv::platform
