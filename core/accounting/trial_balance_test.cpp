/*
 * Checks which ledgers a trial balance lists, on which side their net falls and what the sides add
 * up to. One book with two vouchers and a ledger with an opening balance is read twice, first for
 * a range after the vouchers and then without limits.
 */
#include "core/accounting/trial_balance.h"

#include <gtest/gtest.h>

#include "core/accounting/book_fixture.h"

namespace qv::accounting {
namespace {

using namespace testing;

TEST(TrialBalance, OnlyLedgersThatMovedWithTheirNetOnOneSide) {
  Book book;
  ASSERT_TRUE(book.store.seedDefaultsIfNeeded());
  const std::string deposit =
      book.ledger("Deposit", G.investments, 500, DEBIT);
  book.on("2025-05-01", {debit(L.cash, 300), credit(L.sales, 300)});
  book.on("2025-05-02", {debit(L.sales, 20), credit(L.cash, 20)});

  // A range after every voucher still carries the opening balance.
  const TrialBalance later = computeTrialBalance(book.store, {"2026-01-01", ""});
  // The 2025 vouchers lie before the range and their net is not brought forward, so cash and sales
  // drop out and only the opening of 500 is left.
  ASSERT_EQ(later.rows.size(), 1u);
  EXPECT_EQ(later.rows[0].ledger_id, deposit);
  EXPECT_EQ(later.rows[0].net_debit, 500);
  EXPECT_EQ(later.debit_total, 500);
  EXPECT_EQ(later.credit_total, 0);  // unbalanced openings show as a difference

  const TrialBalance all = computeTrialBalance(book.store, {});
  ASSERT_EQ(all.rows.size(), 3u);  // ledger-list order: cash, sales, then the user ledger
  EXPECT_EQ(all.rows[0].ledger_id, L.cash);
  EXPECT_EQ(all.rows[0].debit_total, 300);
  EXPECT_EQ(all.rows[0].credit_total, 20);
  EXPECT_EQ(all.rows[0].net_debit, 280);
  EXPECT_EQ(all.rows[0].net_credit, 0);
  EXPECT_EQ(all.rows[1].group_name, "Sales Accounts");
  EXPECT_EQ(all.rows[1].net_debit, 0);
  EXPECT_EQ(all.rows[1].net_credit, 280);
  // The debit side is 280 + 500 = 780 against 280 in credit; the gap of 500 is the opening
  // balance, which no other ledger offsets.
  EXPECT_EQ(all.debit_total, 780);
  EXPECT_EQ(all.credit_total, 280);
}

}  // namespace
}  // namespace qv::accounting
