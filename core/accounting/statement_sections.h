// The group blocks the profit and loss, the trading account and the balance sheet are made
// of, built from ledger balances of one nature.
#pragma once

#include <boost/json.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/accounting/ledger_balances.h"

namespace qv::accounting {

struct SectionLedger {
  std::string id;
  std::string name;
  double amount = 0;  // figure by nature, rounded; negative for a contra balance
};

struct StatementSection {
  std::string group_id;
  std::string group_name;
  std::vector<SectionLedger> ledgers;  // in ledger-list order
  double subtotal = 0;
};

// Debit minus credit for assets and expenses, credit minus debit otherwise, so a normal
// balance is positive.
double figureByNature(const LedgerBalance& row);

// Sections of the rows of `nature` that `keep` accepts (all when empty): ledgers with a zero
// amount left out, grouped by group in order of first appearance, then sorted by subtotal,
// largest first (ties keep that order).
std::vector<StatementSection> buildSections(
    const std::vector<LedgerBalance>& rows, std::string_view nature,
    const std::function<bool(const LedgerBalance&)>& keep = {});

// The sum of the subtotals, rounded to 2 decimals.
double sectionsTotal(const std::vector<StatementSection>& sections);

boost::json::array toJson(const std::vector<StatementSection>& sections);

}  // namespace qv::accounting
