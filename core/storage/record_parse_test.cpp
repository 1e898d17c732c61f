#include "core/storage/record_parse.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <random>
#include <string>

namespace qv::storage {
namespace {

// A stored list like the sales list: objects with short and long strings, numbers, lines.
std::string saleListText(int count) {
  boost::json::array list;
  for (int i = 0; i < count; ++i) {
    list.push_back({{"id", "6f1c2a4e-0b7d-4c1e-9a55-" + std::to_string(100000000000 + i)},
                    {"date", "15/01/2026"},
                    {"customer", {{"name", "Customer " + std::to_string(i)}, {"phone", "98450 12345"}}},
                    {"items", boost::json::array{{{"name", "Entry ticket"}, {"qty", 2}, {"rate", 150.5}}}},
                    {"total", 301}});
  }
  return boost::json::serialize(list);
}

TEST(RecordParseTest, ParsesLikeTheLibraryAndRejectsWhatItRejects) {
  for (const std::string text : {saleListText(300), std::string(R"({"a":[1,2.5,"x",null,true]})"),
                                 std::string("[]"), std::string("7"), std::string(5000, ' ') + "[]"}) {
    boost::system::error_code ec;
    const boost::json::value parsed = parseRecord(text, ec);
    ASSERT_FALSE(ec) << text.substr(0, 40);
    EXPECT_EQ(parsed, boost::json::parse(text)) << text.substr(0, 40);
  }
  // The last one leaves a long key behind, which the library frees under another alignment
  // than it asked for (the sanitized build checks that the pool frees it as allocated).
  const std::string longKey(2000, 'k');
  for (const std::string broken : {std::string(), std::string("["), std::string("{\"a\":}"),
                                   std::string("[1] 2"), "{\"" + longKey + "\": ["}) {
    boost::system::error_code ec;
    (void)parseRecord(broken, ec);
    EXPECT_TRUE(ec) << broken.substr(0, 40);
  }
}

TEST(RecordParseTest, CopiesOutliveTheParseTheyCameFrom) {
  boost::json::value first;
  {
    boost::system::error_code ec;
    const boost::json::value parsed = parseRecord(saleListText(50), ec);
    first = parsed.as_array()[0];  // shares the pool, which must stay alive for it
  }
  EXPECT_EQ(first.at("customer").at("name"), "Customer 0");
}

// Pieces freed by a change are handed out again: after many random changes the parse must
// still equal the same changes made on the ordinary allocator.
TEST(RecordParseTest, ChangesReusingFreedPiecesLeaveEveryValueIntact) {
  const std::string text = saleListText(200);
  boost::system::error_code ec;
  boost::json::value pooled = parseRecord(text, ec);
  ASSERT_FALSE(ec);
  boost::json::value plain = boost::json::parse(text);
  std::mt19937 random(7);
  for (int step = 0; step < 5000; ++step) {
    const size_t at = random() % plain.as_array().size();
    const std::string word(random() % 200, static_cast<char>('a' + step % 26));
    for (boost::json::value* list : {&pooled, &plain}) {
      auto& sales = list->as_array();
      switch (step % 4) {
        case 0: sales[at].as_object()["note"] = word; break;
        case 1: sales[at].as_object().erase("note"); break;
        case 2: {
          auto& items = sales[at].as_object()["items"];
          if (!items.is_array()) items = boost::json::array();
          items.as_array().push_back({{"name", word}, {"qty", step}});
          break;
        }
        case 3:
          sales.erase(sales.begin() + static_cast<std::ptrdiff_t>(at));
          sales.push_back(boost::json::object{{"id", word}, {"total", step}});
          break;
      }
    }
    if (step % 500 == 0) ASSERT_EQ(pooled, plain) << "step " << step;
  }
  EXPECT_EQ(pooled, plain);
}

}  // namespace
}  // namespace qv::storage
