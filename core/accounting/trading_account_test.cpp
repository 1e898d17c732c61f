/*
 * Checks that the trading account takes in sales, direct income, purchases and direct expenses
 * with their sub-groups, and leaves the indirect trees out. A seeded book gets two nested groups
 * and three more ledgers, postings feed both kinds of tree, and the result is compared by section
 * order and by totals.
 */
#include "core/accounting/trading_account.h"

#include <gtest/gtest.h>

#include "core/accounting/book_fixture.h"

namespace qv::accounting {
namespace {

using namespace testing;

TEST(TradingAccount, OnlyTheTradingTreesCountWithTheirSubGroups) {
  Book book;
  ASSERT_TRUE(book.store.seedDefaultsIfNeeded());
  Group counterSales;
  counterSales.name = "Counter Sales";
  counterSales.parent_id = G.sales_accounts;
  counterSales.nature = "income";
  const std::string child = book.store.addGroup(counterSales).id;
  Group deeper = counterSales;
  deeper.name = "Weekend Counter";
  deeper.parent_id = child;
  // This group lies two levels under Sales Accounts, so a test of the direct parent alone would
  // miss it. The group between them holds no ledger and therefore has no section in the expected
  // list.
  const std::string grandchild = book.store.addGroup(deeper).id;
  const std::string weekend = book.ledger("Weekend Sales", grandchild);
  const std::string interest = book.ledger("Interest", G.indirect_income);
  const std::string wages = book.ledger("Wages", G.indirect_expenses);

  book.on("2025-06-01", {debit(L.cash, 1000), credit(L.sales, 1000)});
  book.on("2025-06-01", {debit(L.cash, 200), credit(weekend, 200)});
  book.on("2025-06-01", {debit(L.cash, 150), credit(L.service_income, 150)});
  book.on("2025-06-01", {debit(L.cash, 75), credit(interest, 75)});
  book.on("2025-06-02", {debit(L.purchase, 400), credit(L.cash, 400)});
  book.on("2025-06-02", {debit(L.cogs, 100), credit(L.stock, 100)});
  book.on("2025-06-02", {debit(wages, 60), credit(L.cash, 60)});

  const TradingAccount account = computeTradingAccount(book.store, {});
  std::vector<std::string_view> incomeGroups, expenseGroups;
  for (const auto& section : account.income) incomeGroups.push_back(section.group_id);
  for (const auto& section : account.expense) expenseGroups.push_back(section.group_id);
  EXPECT_EQ(incomeGroups,
            (std::vector<std::string_view>{G.sales_accounts, grandchild, G.direct_income}));
  EXPECT_EQ(expenseGroups,
            (std::vector<std::string_view>{G.purchase_accounts, G.direct_expenses}));
  // Income is 1000 + 200 + 150, without the interest of 75; expense is 400 + 100, without the
  // wages of 60.
  EXPECT_EQ(account.income_total, 1350);
  EXPECT_EQ(account.expense_total, 500);
  EXPECT_EQ(account.gross_profit, 850);
}

}  // namespace
}  // namespace qv::accounting
