// The trading account: sales and direct incomes against purchases and direct expenses, and
// the gross profit between them.
#pragma once

#include <boost/json.hpp>

#include <initializer_list>
#include <string_view>
#include <vector>

#include "core/accounting/statement_sections.h"

namespace qv::accounting {

struct TradingAccount {
  std::vector<StatementSection> income;
  std::vector<StatementSection> expense;
  double income_total = 0;
  double expense_total = 0;
  double gross_profit = 0;
};

// Whether the group, or a group on its chain of parents, is one of `roots`.
bool descendsFrom(const StoredBook& book, std::string_view groupId,
                  std::initializer_list<std::string_view> roots);

TradingAccount tradingAccountFrom(const StoredBook& book,
                                  const std::vector<LedgerBalance>& balances);
TradingAccount computeTradingAccount(AccountingStore& store, const DateRange& range);

boost::json::object toJson(const TradingAccount& statement);

}  // namespace qv::accounting
