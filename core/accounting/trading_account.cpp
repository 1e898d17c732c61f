/*
 * Picks the income and expense ledgers whose group lies under the trading roots, and takes gross
 * profit as the difference of their totals. computeTradingAccount reads the store into one
 * StoredBook and uses it for both the balances and the group tree; tradingAccountFrom works on
 * those without the store.
 */
#include "core/accounting/trading_account.h"

#include <algorithm>

#include "core/accounting/chart.h"
#include "core/pos/rounding.h"

namespace qv::accounting {
namespace json = boost::json;

bool descendsFrom(const StoredBook& book, std::string_view groupId,
                  std::initializer_list<std::string_view> roots) {
  // The chain never loops in a sound chart; the step limit keeps a damaged one finite.
  std::string_view id = groupId;
  // An id is tested against the roots before it is looked up, so a root counts even if its own
  // group record is absent. With n groups there are at most n + 1 steps: a ring of two groups
  // stops after three and answers false.
  for (size_t step = 0; step <= book.groups().size() && !id.empty(); ++step) {
    if (std::find(roots.begin(), roots.end(), id) != roots.end()) return true;
    const json::object* group = book.group(id);
    if (!group) return false;
    id = textOf(*group, "parent_id");
  }
  return false;
}

TradingAccount tradingAccountFrom(const StoredBook& book,
                                  const std::vector<LedgerBalance>& balances) {
  const auto& G = DEFAULT_GROUP_IDS;
  std::unordered_map<std::string_view, bool> incomeGroups, expenseGroups;
  const auto trading = [&](auto& known, std::initializer_list<std::string_view> roots) {
    return [&known, &book, roots](const LedgerBalance& row) {
      // emplace finds or adds the group in one lookup, so its parents are walked once per group
      // and not once per ledger. The keys are views, so the rows must outlive the map.
      const auto [found, added] = known.emplace(row.group_id, false);
      if (added) found->second = descendsFrom(book, row.group_id, roots);
      return found->second;
    };
  };
  TradingAccount out;
  // The braced roots live only until the end of this statement and the predicate does not own
  // them, so it must be built inside the call that uses it. The maps are separate because the
  // answer for a group depends on the roots.
  out.income = buildSections(balances, nature::income,
                             trading(incomeGroups, {G.sales_accounts, G.direct_income}));
  out.expense = buildSections(balances, nature::expense,
                              trading(expenseGroups, {G.purchase_accounts, G.direct_expenses}));
  out.income_total = sectionsTotal(out.income);
  out.expense_total = sectionsTotal(out.expense);
  // Subtracting doubles can leave a tail, as 0.3 - 0.1 does, so the difference is rounded again.
  out.gross_profit = pos::roundMoney(out.income_total - out.expense_total);
  return out;
}

TradingAccount computeTradingAccount(AccountingStore& store, const DateRange& range) {
  const StoredBook book(store);
  return tradingAccountFrom(book, computeLedgerBalances(book, range));
}

json::object toJson(const TradingAccount& statement) {
  return json::object{{"income", toJson(statement.income)},
                      {"expense", toJson(statement.expense)},
                      {"income_total", statement.income_total},
                      {"expense_total", statement.expense_total},
                      {"gross_profit", statement.gross_profit}};
}

}  // namespace qv::accounting
