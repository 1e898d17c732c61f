/*
 * Checks ledger statements against a seeded book with one extra ledger, the till, which opens at
 * 100 debit. Setup stores four vouchers out of date order, three of them on the till, so the rows
 * show both the sorting and the leaving out of unrelated vouchers. The tests then cover the
 * running balance, a date range, a missing ledger or group, and an entry whose type is neither
 * side.
 */
#include "core/accounting/ledger_statement.h"

#include <gtest/gtest.h>

#include "core/accounting/book_fixture.h"

namespace qv::accounting {
namespace {

using namespace testing;

struct LedgerStatementTest : ::testing::Test {
  Book book;
  std::string till;
  void SetUp() override {
    ASSERT_TRUE(book.store.seedDefaultsIfNeeded());
    till = book.ledger("Till", G.cash_in_hand, 100, DEBIT);
    book.env.clock.advance(1000);
    book.on("2025-05-03", {debit(till, 40), credit(L.sales, 40)});
    book.env.clock.advance(1000);
    // Two debit lines on the same ledger make one row with their sum.
    book.on("2025-05-01", {debit(till, 30), debit(till, 20), credit(L.sales, 50)});
    // Two vouchers share the date 2025-05-03, and for equal dates the statement sorts by
    // created_at, so the clock moves on between them.
    book.env.clock.advance(1000);
    book.on("2025-05-03", {debit(L.purchase, 300), credit(till, 300)});
    book.on("2025-05-02", {debit(L.cash, 5), credit(L.sales, 5)});  // not on the till
  }
};

TEST_F(LedgerStatementTest, RunningBalanceOldestFirstFromTheOpening) {
  const auto statement = buildLedgerStatement(book.store, till, {});
  ASSERT_TRUE(statement);
  EXPECT_EQ(statement->ledger.name, "Till");
  EXPECT_EQ(statement->group.name, "Cash-in-Hand");
  EXPECT_EQ(statement->opening_debit, 100);
  EXPECT_EQ(statement->opening_credit, 0);
  struct Row {
    std::string date;
    double debit, credit, running;
  };
  // The voucher of May 1st was stored second but comes first: 100 + 50 = 150, then 150 + 40 = 190,
  // then 190 - 300 = -110.
  const Row expected[] = {{"2025-05-01", 50, 0, 150},
                          {"2025-05-03", 40, 0, 190},
                          {"2025-05-03", 0, 300, -110}};
  ASSERT_EQ(statement->rows.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(statement->rows[i].date, expected[i].date) << i;
    EXPECT_EQ(statement->rows[i].debit, expected[i].debit) << i;
    EXPECT_EQ(statement->rows[i].credit, expected[i].credit) << i;
    EXPECT_EQ(statement->rows[i].running_balance, expected[i].running) << i;
    EXPECT_EQ(statement->rows[i].voucher_type, "journal");
  }
  // The opening counts in the totals: 100 + 50 + 40 = 190 debit against 300 credit leaves 110 on
  // the credit side.
  EXPECT_EQ(statement->total_debit, 190);
  EXPECT_EQ(statement->total_credit, 300);
  EXPECT_EQ(statement->closing_debit, 0);
  EXPECT_EQ(statement->closing_credit, 110);
}

TEST_F(LedgerStatementTest, ARangeStartsFromTheOpeningOnly) {
  const auto statement = buildLedgerStatement(book.store, till, {"2025-05-03", "2025-05-03"});
  ASSERT_TRUE(statement);
  ASSERT_EQ(statement->rows.size(), 2u);
  EXPECT_EQ(statement->rows[0].running_balance, 140);  // 100 + 40: May 1st is not brought forward
  // Only the two vouchers of May 3rd count: 100 + 40 debit against 300 credit.
  EXPECT_EQ(statement->closing_credit, 160);
}

TEST_F(LedgerStatementTest, NoStatementForAnUnknownLedgerOrOneWithoutItsGroup) {
  EXPECT_FALSE(buildLedgerStatement(book.store, "led-nowhere", {}));
  // This ledger does exist, but its group id matches no group, and that alone is enough for an
  // empty result.
  const std::string orphan = book.ledger("Orphan", "grp-gone");
  EXPECT_FALSE(buildLedgerStatement(book.store, orphan, {}));
}

TEST_F(LedgerStatementTest, AnEntryWithoutASideStillListsItsVoucher) {
  const std::string quiet = book.ledger("Quiet", G.cash_in_hand);
  const auto empty = buildLedgerStatement(book.store, quiet, {});  // named by no entry
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->rows.empty());
  VoucherEntry odd = debit(quiet, 9);
  // The type is overwritten with a word that is neither side, so the amount of 9 must reach
  // neither column while the voucher keeps its row.
  odd.type = "sideways";
  book.on("2025-05-04", {odd, debit(till, 1), credit(L.sales, 1)});
  const auto statement = buildLedgerStatement(book.store, quiet, {});
  ASSERT_TRUE(statement);
  ASSERT_EQ(statement->rows.size(), 1u);
  EXPECT_EQ(statement->rows[0].debit, 0);
  EXPECT_EQ(statement->rows[0].credit, 0);
}

}  // namespace
}  // namespace qv::accounting
