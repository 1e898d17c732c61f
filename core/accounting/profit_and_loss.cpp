#include "core/accounting/profit_and_loss.h"

#include "core/accounting/records.h"
#include "core/pos/rounding.h"

namespace qv::accounting {
namespace json = boost::json;

ProfitAndLoss profitAndLossFrom(const std::vector<LedgerBalance>& balances) {
  ProfitAndLoss out;
  out.income = buildSections(balances, nature::income);
  out.expense = buildSections(balances, nature::expense);
  out.income_total = sectionsTotal(out.income);
  out.expense_total = sectionsTotal(out.expense);
  out.net_profit = pos::roundMoney(out.income_total - out.expense_total);
  return out;
}

ProfitAndLoss computeProfitAndLoss(AccountingStore& store, const DateRange& range) {
  return profitAndLossFrom(computeLedgerBalances(store, range));
}

json::object toJson(const ProfitAndLoss& statement) {
  return json::object{{"income", toJson(statement.income)},
                      {"expense", toJson(statement.expense)},
                      {"income_total", statement.income_total},
                      {"expense_total", statement.expense_total},
                      {"net_profit", statement.net_profit}};
}

}  // namespace qv::accounting
