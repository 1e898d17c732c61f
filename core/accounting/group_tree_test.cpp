/*
 * Checks the tree rows, the balances and the name order. The default chart serves for the filters
 * and paths, and a small hand-made chart for the sums, missing parents and loops. Expected trees
 * are written as indented names, so one comparison covers which groups are shown, their order and
 * their nesting.
 */
#include "core/accounting/group_tree.h"

#include <gtest/gtest.h>

#include "core/accounting/chart.h"

namespace qv::accounting {
namespace {

// Indents by two blanks per level, so "  Bank" is a group at depth 1.
std::vector<std::string> namesOf(const std::vector<GroupTreeRow>& rows) {
  std::vector<std::string> names;
  for (const auto& row : rows) names.push_back(std::string(row.depth * 2, ' ') + row.group.name);
  return names;
}

TEST(GroupTree, TheDefaultChartUnderEachFilter) {
  const auto groups = defaultGroups("2026-01-15T05:00:00.000Z");
  const auto ledgers = defaultLedgers("2026-01-15T05:00:00.000Z");
  struct Case {
    GroupFilters filters;
    std::vector<std::string> shown;
  } cases[] = {
      {{"", "", "pl"},
       {"Direct Expenses", "Direct Incomes", "Indirect Expenses", "Indirect Incomes",
        "Purchase Accounts", "Sales Accounts"}},
      {{" CASH ", "", ""}, {"Current Assets", "  Cash-in-Hand"}},
      {{"", "liability", ""},
       {"Current Liabilities", "  Duties & Taxes", "  Sundry Creditors", "Loans (Liability)"}},
      {{"", "asset", "pl"}, {}},
      {{"debtors", "", "bs"}, {"Current Assets", "  Sundry Debtors"}},
  };
  // In the second case " CASH " is trimmed and folded to "cash", which only Cash-in-Hand contains;
  // Current Assets stays because its sub-group passes. Asset together with "pl" shows nothing, as
  // no group in this chart passes both.
  for (const auto& c : cases) {
    EXPECT_EQ(namesOf(groupTree(groups, ledgers, {}, c.filters)), c.shown)
        << c.filters.search << "|" << c.filters.nature << "|" << c.filters.scope;
  }
  const auto all = groupTree(groups, ledgers, {}, {});
  // Fatal on failure because the rows are indexed next.
  ASSERT_EQ(all.size(), 18u);
  EXPECT_EQ(all[0].group.name, "Capital Account");
  EXPECT_EQ(all[1].group.name, "Current Assets");
  EXPECT_EQ(all[2].group.name, "Bank Accounts") << "siblings in name order";
  EXPECT_EQ(all[3].group.name, "Cash-in-Hand");
}

TEST(GroupTree, BalancesByNatureOfDirectLedgersOnlyAndOrphansLeftOut) {
  std::vector<Group> groups{
      {"assets", "Assets", std::nullopt, "asset"},
      {"bank", "Bank", "assets", "asset"},
      {"income", "Income", std::nullopt, "income"},
      {"orphan", "Orphan", "gone", "asset"},
      {"orphan-child", "Orphan child", "orphan", "asset"},
  };
  std::vector<Ledger> ledgers{{"cash", "Cash", "assets"}, {"till", "Till", "assets"},
                              {"hdfc", "HDFC", "bank"},  {"sales", "Sales", "income"},
                              {"return", "Return", "income"}};
  // Figures are given as debit, credit and net; the tree works from the first two and does not
  // read the net.
  const FiguresByLedger figures{{"cash", {100, 30.5, 69.5}},
                                {"till", {0, 10, -10}},
                                {"hdfc", {500, 0, 500}},
                                {"sales", {0, 200, -200}},
                                {"return", {20, 0, 20}}};
  const auto rows = groupTree(groups, ledgers, figures, {});
  // "Orphan child" has an existing parent but is still left out, since the walk never reaches that
  // parent.
  ASSERT_EQ(namesOf(rows), (std::vector<std::string>{"Assets", "  Bank", "Income"}));
  EXPECT_EQ(rows[0].ledgers, 2u);
  // Cash gives 100 - 30.5 = 69.5 and till 0 - 10 = -10, together 59.5; Bank's 500 stays on its own
  // row.
  EXPECT_DOUBLE_EQ(rows[0].balance, 59.5) << "sub-groups are not included";
  EXPECT_DOUBLE_EQ(rows[1].balance, 500);
  // Sales give 200 - 0 and returns 0 - 20, so the group shows 180.
  EXPECT_DOUBLE_EQ(rows[2].balance, 180) << "credit minus debit for income";

  // Assets and Bank now name each other as parent, so neither is top-level and the walk does not
  // start from them.
  groups[0].parent_id = "bank";  // a loop a restored chart could bring: shown nowhere, no hang
  EXPECT_EQ(namesOf(groupTree(groups, ledgers, figures, {})), (std::vector<std::string>{"Income"}));
}

TEST(GroupTree, NameOrderAndPaths) {
  const std::vector<std::pair<std::string, std::string>> ordered{
      {"apple", "Banana"}, {"Cash in Hand", "Cash-in-Hand"}, {"Cash-in-Hand", "Cashbook"},
      {"a", "A"},          {"Item 2", "Item a"},             {"Zeta", "\u00C9clair"},
  };
  // Each pair is tested both ways round, because a comparison that held in both directions would
  // be no valid sort order.
  for (const auto& [a, b] : ordered) {
    EXPECT_TRUE(localeLess(a, b)) << a << " < " << b;
    EXPECT_FALSE(localeLess(b, a)) << b << " !< " << a;
  }
  const auto groups = defaultGroups("2026-01-15T05:00:00.000Z");
  // The index follows the order in which defaultGroups lists the groups, not the name order of the
  // tree.
  EXPECT_EQ(groupPath(groups[3], groups), "Current Liabilities / Duties & Taxes");
  EXPECT_EQ(groupPath(groups[0], groups), "Capital Account");
}

}  // namespace
}  // namespace qv::accounting
