// The balance sheet as of a date: assets against liabilities, equity and the profit or loss
// not yet closed into capital.
#pragma once

#include <boost/json.hpp>

#include <string>
#include <vector>

#include "core/accounting/statement_sections.h"

namespace qv::accounting {

struct BalanceSheet {
  std::vector<StatementSection> assets;
  std::vector<StatementSection> liabilities;
  std::vector<StatementSection> equity;
  double asset_total = 0;
  double liability_total = 0;
  double equity_total = 0;
  double retained_pl = 0;  // net profit of everything up to the date
  double total_left = 0;   // assets
  double total_right = 0;  // liabilities + equity + retained profit or loss
};

// Both the sections and the retained result come from one set of balances: everything up to
// and including `asOf` (every voucher when it is empty), opening balances included.
BalanceSheet balanceSheetFrom(const std::vector<LedgerBalance>& balances);
BalanceSheet computeBalanceSheet(AccountingStore& store, const std::string& asOf);

boost::json::object toJson(const BalanceSheet& sheet);

}  // namespace qv::accounting
