/*
 * Checks the sign, grouping and order of statement sections. The first test posts vouchers to a
 * seeded book and goes through computeLedgerBalances; the others pass hand-built rows, which keeps
 * the figures free of any stored chart.
 */
#include "core/accounting/statement_sections.h"

#include <gtest/gtest.h>

#include "core/accounting/book_fixture.h"
#include "core/platform/json_text.h"

namespace qv::accounting {
namespace {

using namespace testing;

// Names are derived from the ids, and the last field is debit minus credit whatever the nature, so
// figureByNature has to work out the sign itself.
LedgerBalance balance(std::string id, std::string group, std::string nature, double debit,
                      double credit) {
  return {id, "Ledger " + id, group, "Group " + group, std::move(nature), debit, credit,
          debit - credit};
}

TEST(StatementSections, ContraBalanceShowsNegativeInsideItsSection) {
  Book book;
  ASSERT_TRUE(book.store.seedDefaultsIfNeeded());
  book.on("2025-06-01", {debit(L.cash, 1000), credit(L.sales, 1000)});
  book.on("2025-06-02", {debit(L.sales_return, 100), credit(L.cash, 100)});
  // Sales gives 1000 - 0 = 1000 and the return 0 - 100 = -100; both ledgers share one group, so
  // its subtotal is 900.
  const auto sections = buildSections(computeLedgerBalances(book.store, {}), nature::income);
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].group_id, G.sales_accounts);
  EXPECT_EQ(sections[0].group_name, "Sales Accounts");
  EXPECT_EQ(platform::toJsonText(toJson(sections)),
            R"([{"group_id":"grp-sales","group_name":"Sales Accounts","ledgers":[)"
            R"({"id":"led-sales","name":"Sales A/c","amount":1000},)"
            R"({"id":"led-sales-return","name":"Sales Return A/c","amount":-100}],)"
            R"("subtotal":900}])");
  EXPECT_EQ(sections[0].subtotal, 900.00);
  EXPECT_EQ(sections[0].ledgers[1].amount, -100.00);
}

TEST(StatementSections, OrderedBySubtotalLargestFirstTiesKeepFirstAppearance) {
  const std::vector<LedgerBalance> rows = {
      balance("a", "g1", "expense", 50, 0),   balance("b", "g2", "expense", 80, 0),
      balance("c", "g3", "expense", 50, 0),   balance("d", "g1", "expense", 0, 0),
      balance("e", "g4", "income", 0, 500),   balance("f", "g3", "expense", 10, 10),
      balance("g", "g5", "expense", 0, 20),
  };
  const auto sections = buildSections(rows, nature::expense);
  std::vector<std::string> order;
  for (const auto& section : sections) order.push_back(section.group_id);
  // g2 has 80; g1 and g3 tie at 50 and g1 was met first; g5 has 0 - 20 = -20. Ledger e is skipped
  // for its nature and f because 10 - 10 is zero.
  EXPECT_EQ(order, (std::vector<std::string>{"g2", "g1", "g3", "g5"}));
  EXPECT_EQ(sections[1].ledgers.size(), 1u);  // d: zero amount left out
  EXPECT_EQ(sections[3].subtotal, -20);       // a credit balance on an expense is negative
  // 80 + 50 + 50 - 20.
  EXPECT_EQ(sectionsTotal(sections), 160);
}

TEST(StatementSections, FigureByNatureIsPositiveForANormalBalance) {
  struct Case {
    const char* nature;
    double debit, credit, figure;
  } cases[] = {{"asset", 30, 10, 20},     {"expense", 30, 10, 20}, {"liability", 10, 30, 20},
               {"equity", 10, 30, 20},     {"income", 10, 30, 20},  {"income", 30, 10, -20}};
  for (const auto& c : cases) {
    EXPECT_EQ(figureByNature(balance("x", "g", c.nature, c.debit, c.credit)), c.figure)
        << c.nature;
  }
}

}  // namespace
}  // namespace qv::accounting
