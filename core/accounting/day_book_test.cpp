#include "core/accounting/day_book.h"

#include <gtest/gtest.h>

#include "core/accounting/book_fixture.h"
#include "core/platform/json_text.h"

namespace qv::accounting {
namespace {

using namespace testing;

TEST(DayBook, NewestDateFirstThenNewestAdded) {
  Book book;
  ASSERT_TRUE(book.store.seedDefaultsIfNeeded());
  const auto add = [&](const char* date, const char* narration) {
    book.env.clock.advance(1000);
    Voucher fields;
    fields.type = "journal";
    fields.date = date;
    fields.narration = narration;
    fields.entries = {debit(L.cash, 1), credit(L.sales, 1)};
    return book.store.addVoucher(fields);
  };
  add("2025-05-02", "b");
  add("2025-05-01", "a");
  add("2025-05-03", "d");
  add("2025-05-02", "c");  // same date, added later: above b
  add("2025-06-01", "outside");

  struct Case {
    DateRange range;
    std::string narrations;
  } cases[] = {
      {{"2025-05-01", "2025-05-31"}, "dcba"},
      {{"2025-05-02", "2025-05-02"}, "cb"},
      {{}, "outside,dcba"},
  };
  const auto dayBook = [&](const DateRange& range) {
    return boost::json::parse(dayBookText(book.store, range)).as_array();
  };
  for (const auto& c : cases) {
    std::string got;
    for (const auto& voucher : dayBook(c.range)) {
      const std::string narration(voucher.at("narration").as_string());
      got += narration.size() > 1 ? narration + "," : narration;
    }
    EXPECT_EQ(got, c.narrations) << c.range.from << ".." << c.range.to;
  }
  // Vouchers come back as stored, every member included.
  const auto first = dayBook({"2025-06-01", ""}).at(0).as_object();
  EXPECT_EQ(platform::toJsonText(first),  // as the page reads numbers: 1 and 1.0 alike
            platform::toJsonText(toJson(book.store.getVouchers().front())));
}

// Vouchers are copied out of the stored text as they stand, so that text must be the list
// the store holds now, element for element, whatever else the list holds.
TEST(DayBook, TextFollowsTheStoredListAsItChanges) {
  Book book;
  ASSERT_TRUE(book.records.writeRecord(ACC_VOUCHERS_KEY, R"([
    {"id":"v2","date":"2025-05-02","narration":"two \"quoted\" ],"},
    "not a voucher", 7,
    {"id":"v1", "date":"2025-05-01", "amount":1.50}
  ])"));
  EXPECT_EQ(dayBookText(book.store, {}),
            R"([{"id":"v2","date":"2025-05-02","narration":"two \"quoted\" ],"},)"
            R"({"id":"v1", "date":"2025-05-01", "amount":1.50}])");
  EXPECT_EQ(dayBookText(book.store, {"2025-05-02", ""}),
            R"([{"id":"v2","date":"2025-05-02","narration":"two \"quoted\" ],"}])");

  ASSERT_TRUE(book.records.writeRecord(ACC_VOUCHERS_KEY, R"([{"id":"v3","date":"2025-05-03"}])"));
  EXPECT_EQ(dayBookText(book.store, {}), R"([{"id":"v3","date":"2025-05-03"}])");
  ASSERT_TRUE(book.records.writeRecord(ACC_VOUCHERS_KEY, "{}"));
  EXPECT_EQ(dayBookText(book.store, {}), "[]");
  book.records.removeRecord(ACC_VOUCHERS_KEY);
  EXPECT_EQ(dayBookText(book.store, {}), "[]");
}

}  // namespace
}  // namespace qv::accounting
