#include "core/accounting/profit_and_loss.h"

#include <gtest/gtest.h>

#include "core/accounting/book_fixture.h"

namespace qv::accounting {
namespace {

using namespace testing;

TEST(ProfitAndLoss, IncomeAgainstExpenseOverTheRange) {
  Book book;
  ASSERT_TRUE(book.store.seedDefaultsIfNeeded());
  // An income ledger with an opening balance counts it in every year's result.
  const std::string rent =
      book.ledger("Rent Received", G.indirect_income, 50, CREDIT);
  book.on("2024-06-01", {debit(L.cash, 999), credit(L.sales, 999)});
  book.on("2025-06-01", {debit(L.cash, 1000), credit(L.sales, 1000)});
  book.on("2025-06-02", {debit(L.sales_return, 100), credit(L.cash, 100)});
  book.on("2025-06-03", {debit(L.cogs, 300.456), credit(L.stock, 300.456)});

  struct Case {
    DateRange range;
    double income, expense, net;
  } cases[] = {
      {{"2025-04-01", "2026-03-31"}, 950, 300.46, 649.54},
      {{"2024-04-01", "2025-03-31"}, 1049, 0, 1049},
      {{"2026-04-01", "2027-03-31"}, 50, 0, 50},
  };
  for (const auto& c : cases) {
    const ProfitAndLoss statement = computeProfitAndLoss(book.store, c.range);
    EXPECT_EQ(statement.income_total, c.income) << c.range.from;
    EXPECT_EQ(statement.expense_total, c.expense) << c.range.from;
    EXPECT_EQ(statement.net_profit, c.net) << c.range.from;
  }
  const ProfitAndLoss year = computeProfitAndLoss(book.store, {"2025-04-01", "2026-03-31"});
  ASSERT_EQ(year.income.size(), 2u);
  EXPECT_EQ(year.income[0].group_name, "Sales Accounts");  // 900 before 50
  EXPECT_EQ(year.income[1].ledgers.at(0).id, rent);
  EXPECT_EQ(year.expense.at(0).group_name, "Direct Expenses");

  book.on("2025-07-01", {debit(L.purchase, 2000), credit(L.cash, 2000)});
  EXPECT_EQ(computeProfitAndLoss(book.store, {"2025-04-01", "2026-03-31"}).net_profit, -1350.46);
}

}  // namespace
}  // namespace qv::accounting
