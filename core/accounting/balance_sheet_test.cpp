/*
 * Checks the balance sheet of one small book at several dates, from before its first voucher to no
 * date limit. The fixture's store holds the seeded chart, two extra ledgers and three vouchers,
 * and each case recomputes the sheet from that same store.
 */
#include "core/accounting/balance_sheet.h"

#include <gtest/gtest.h>

#include "core/accounting/book_fixture.h"

namespace qv::accounting {
namespace {

using namespace testing;

TEST(BalanceSheet, AsOfADateWithTheRetainedResultFromTheBeginning) {
  Book book;
  ASSERT_TRUE(book.store.seedDefaultsIfNeeded());
  // The two openings match, 2000 debit against 2000 credit, so the sheet balances before any
  // voucher is posted.
  const std::string till = book.ledger("Till Float", G.cash_in_hand, 2000, DEBIT);
  const std::string loan = book.ledger("Bank Loan", G.loans, 2000, CREDIT);
  book.on("2025-05-01", {debit(L.cash, 1000), credit(L.sales, 1000)});
  book.on("2025-05-02", {debit(L.cogs, 300), credit(L.stock, 300)});
  // This voucher lies after the last dated case, so it shows up just in the case without a date:
  // stock goes from -300 to 200 and assets to 2000 + 1000 + 200 = 3200.
  book.on("2025-06-01", {debit(L.stock, 500), credit(L.capital, 500)});

  struct Case {
    const char* asOf;
    double assets, liabilities, equity, retained;
  } cases[] = {
      {"2025-04-30", 2000, 2000, 0, 0},  // before the first voucher: openings only
      {"2025-05-01", 3000, 2000, 0, 1000},
      {"2025-05-31", 2700, 2000, 0, 700},
      {"", 3200, 2000, 500, 700},        // no date: every voucher
  };
  for (const auto& c : cases) {
    const BalanceSheet sheet = computeBalanceSheet(book.store, c.asOf);
    EXPECT_EQ(sheet.asset_total, c.assets) << c.asOf;
    EXPECT_EQ(sheet.liability_total, c.liabilities) << c.asOf;
    EXPECT_EQ(sheet.equity_total, c.equity) << c.asOf;
    EXPECT_EQ(sheet.retained_pl, c.retained) << c.asOf;
    EXPECT_EQ(sheet.total_left, c.assets) << c.asOf;
    EXPECT_EQ(sheet.total_right, c.liabilities + c.equity + c.retained) << c.asOf;
  }
  const BalanceSheet before = computeBalanceSheet(book.store, "2025-04-30");
  // One section is expected although the chart has many asset groups, so groups without a balance
  // must not appear.
  ASSERT_EQ(before.assets.size(), 1u);
  EXPECT_EQ(before.assets[0].group_name, "Cash-in-Hand");
  EXPECT_EQ(before.assets[0].ledgers.at(0).id, till);
  EXPECT_EQ(before.liabilities.at(0).ledgers.at(0).id, loan);
  // Stock went negative by May's end: a contra balance inside the assets.
  const BalanceSheet may = computeBalanceSheet(book.store, "2025-05-31");
  EXPECT_EQ(may.assets.back().group_name, "Stock-in-Hand");
  EXPECT_EQ(may.assets.back().subtotal, -300);
}

}  // namespace
}  // namespace qv::accounting
