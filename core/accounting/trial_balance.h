// The trial balance: every ledger that moved (or has an opening), with its net on one side.
#pragma once

#include <boost/json.hpp>

#include <string>
#include <vector>

#include "core/accounting/ledger_balances.h"

namespace qv::accounting {

struct TrialBalanceRow {
  std::string ledger_id;
  std::string ledger_name;
  std::string group_name;
  double debit_total = 0;
  double credit_total = 0;
  double net_debit = 0;
  double net_credit = 0;
};

struct TrialBalance {
  std::vector<TrialBalanceRow> rows;
  double debit_total = 0;   // sum of net_debit, rounded
  double credit_total = 0;  // sum of net_credit, rounded
};

TrialBalance trialBalanceFrom(const std::vector<LedgerBalance>& balances);
TrialBalance computeTrialBalance(AccountingStore& store, const DateRange& range);

boost::json::object toJson(const TrialBalance& trialBalance);

}  // namespace qv::accounting
