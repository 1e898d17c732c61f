// The statement of one ledger: its opening, every voucher that touches it in the period with a
// running balance (debit positive), and the closing balance.
#pragma once

#include <boost/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/accounting/ledger_balances.h"
#include "core/accounting/records.h"

namespace qv::accounting {

struct LedgerStatementRow {
  std::string voucher_id;
  std::string voucher_number;
  std::string voucher_type;
  std::string date;
  std::string narration;
  double debit = 0;   // all debit lines of the voucher on the ledger
  double credit = 0;
  double running_balance = 0;
};

// Nothing is rounded here; the screens show 2 decimals.
struct LedgerStatement {
  Ledger ledger;
  Group group;
  double opening_debit = 0;
  double opening_credit = 0;
  std::vector<LedgerStatementRow> rows;
  double total_debit = 0;
  double total_credit = 0;
  double closing_debit = 0;
  double closing_credit = 0;
};

// Nothing when the ledger or its group does not exist. Vouchers before the range's start are
// not brought forward: the statement starts from the ledger's opening balance.
std::optional<LedgerStatement> buildLedgerStatement(const StoredBook& book,
                                                    std::string_view ledgerId,
                                                    const DateRange& range);
std::optional<LedgerStatement> buildLedgerStatement(AccountingStore& store,
                                                    std::string_view ledgerId,
                                                    const DateRange& range);

boost::json::object toJson(const LedgerStatement& statement);

}  // namespace qv::accounting
