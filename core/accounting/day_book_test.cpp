#include "core/accounting/day_book.h"

#include <gtest/gtest.h>

#include "core/accounting/book_fixture.h"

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
  for (const auto& c : cases) {
    std::string got;
    for (const auto& voucher : listDayBook(book.store, c.range)) {
      const std::string narration(voucher.at("narration").as_string());
      got += narration.size() > 1 ? narration + "," : narration;
    }
    EXPECT_EQ(got, c.narrations) << c.range.from << ".." << c.range.to;
  }
  // Vouchers come back as stored, every member included.
  const auto first = listDayBook(book.store, {"2025-06-01", ""}).at(0).as_object();
  EXPECT_EQ(boost::json::value(first), boost::json::value(toJson(book.store.getVouchers().front())));
}

}  // namespace
}  // namespace qv::accounting
