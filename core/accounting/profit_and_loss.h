// The profit and loss statement: income and expense sections and the net result.
#pragma once

#include <boost/json.hpp>

#include <vector>

#include "core/accounting/statement_sections.h"

namespace qv::accounting {

struct ProfitAndLoss {
  std::vector<StatementSection> income;
  std::vector<StatementSection> expense;
  double income_total = 0;
  double expense_total = 0;
  double net_profit = 0;  // negative for a loss
};

ProfitAndLoss profitAndLossFrom(const std::vector<LedgerBalance>& balances);
ProfitAndLoss computeProfitAndLoss(AccountingStore& store, const DateRange& range);

boost::json::object toJson(const ProfitAndLoss& statement);

}  // namespace qv::accounting
