/*
 * Turns ledger balances into rows with the net on the debit or the credit side, and sums both
 * sides. computeTrialBalance gets the balances of a date range from the store and hands them to
 * trialBalanceFrom, which needs no store. The sides are not forced to agree, so a difference stays
 * visible in the totals.
 */
#include "core/accounting/trial_balance.h"

#include "core/pos/rounding.h"

namespace qv::accounting {
namespace json = boost::json;

TrialBalance trialBalanceFrom(const std::vector<LedgerBalance>& balances) {
  TrialBalance out;
  double debits = 0;
  double credits = 0;
  for (const auto& row : balances) {
    // A ledger with equal, nonzero debit and credit stays in the list with both nets 0; testing
    // the net here would lose it.
    if (row.debit == 0 && row.credit == 0) continue;
    // A net of -280 becomes a net_credit of 280 with net_debit 0, so neither column is ever
    // negative.
    TrialBalanceRow line{row.ledger_id, row.ledger_name, row.group_name, row.debit, row.credit,
                         row.net > 0 ? row.net : 0, row.net < 0 ? -row.net : 0};
    debits += line.net_debit;
    credits += line.net_credit;
    out.rows.push_back(std::move(line));
  }
  // Rounding once after the loop keeps rounding errors of single rows from adding up.
  out.debit_total = pos::roundMoney(debits);
  out.credit_total = pos::roundMoney(credits);
  return out;
}

TrialBalance computeTrialBalance(AccountingStore& store, const DateRange& range) {
  return trialBalanceFrom(computeLedgerBalances(store, range));
}

json::object toJson(const TrialBalance& trialBalance) {
  json::array rows;
  rows.reserve(trialBalance.rows.size());
  for (const auto& row : trialBalance.rows) {
    rows.push_back(json::object{{"ledger_id", row.ledger_id},
                                {"ledger_name", row.ledger_name},
                                {"group_name", row.group_name},
                                {"debit_total", row.debit_total},
                                {"credit_total", row.credit_total},
                                {"net_debit", row.net_debit},
                                {"net_credit", row.net_credit}});
  }
  // These totals sum the net columns, while the same two keys inside a row hold that ledger's
  // gross debit and credit.
  return json::object{{"rows", std::move(rows)},
                      {"debit_total", trialBalance.debit_total},
                      {"credit_total", trialBalance.credit_total}};
}

}  // namespace qv::accounting
