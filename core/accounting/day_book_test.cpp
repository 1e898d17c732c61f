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

// The screen's day book comes a page at a time: its first vouchers read where they stand in
// the stored list (never the whole list), with the count and turnover of the whole period.
TEST(DayBook, APageIsTheFirstVouchersWithTheWholePeriodsCountAndTurnover) {
  Book book;
  book.env.local.supportListRows(true);  // as the desktop engine keeps them
  ASSERT_TRUE(book.store.seedDefaultsIfNeeded());
  const auto add = [&](const char* date, const char* type, double amount) {
    book.env.clock.advance(1000);
    Voucher fields;
    fields.type = type;
    fields.date = date;
    fields.entries = {debit(L.cash, amount), credit(L.sales, amount)};
    (void)book.store.addVoucher(fields);
  };
  // Dates out of stored order, so the day book's first vouchers are scattered in the list.
  add("2025-05-02", "journal", 0.1);
  add("2025-05-05", "payment", 0.2);
  add("2025-04-30", "journal", 5);  // before the period
  add("2025-05-01", "payment", 0.3);
  add("2025-05-05", "journal", 1.15);
  add("2025-05-03", "receipt", 2.675);
  add("2025-05-02", "payment", 0.7);
  LedgerNames names;
  for (const auto& ledger : book.store.getLedgers()) names.emplace(ledger.id, ledger.name);
  const DateRange period{"2025-05-01", "2025-05-31"};
  const auto ids = [](const DayBook& view) {
    std::vector<std::string> out;
    for (const auto& day : view.days) {
      for (const auto& voucher : day.vouchers) out.push_back(day.date + " " + voucher.id);
    }
    return out;
  };
  for (const std::string type : {"all", "payment", "contra"}) {
    const DayBook whole = dayBook(dayBookOf(StoredBook(book.store), period), type, names);
    const auto wholeIds = ids(whole);
    EXPECT_EQ(whole.count, type == "all" ? 6 : type == "payment" ? 3 : 0);
    for (const size_t limit : {size_t(0), size_t(1), size_t(3), size_t(6), size_t(50)}) {
      storage::RecordStore fresh(book.env.services());
      AccountingStore store(fresh);
      const int wholeReads = book.env.local.rowReads(std::string(ACC_VOUCHERS_KEY));
      const DayBook page = dayBookPage(StoredBook(store), period, type, names, limit);
      EXPECT_EQ(book.env.local.rowReads(std::string(ACC_VOUCHERS_KEY)), wholeReads);
      EXPECT_EQ(page.count, whole.count) << type << " " << limit;
      EXPECT_EQ(page.turnover, whole.turnover) << type << " " << limit;
      const std::vector<std::string> first(wholeIds.begin(),
                                           wholeIds.begin() + std::min(limit, wholeIds.size()));
      EXPECT_EQ(ids(page), first) << type << " " << limit;
      if (!page.days.empty()) {
        EXPECT_EQ(page.days.front().vouchers.front().debit_sum, whole.days.front().vouchers.front().debit_sum);
      }
    }
  }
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
