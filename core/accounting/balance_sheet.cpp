/*
 * Builds a balance sheet from ledger balances and turns it into JSON. computeBalanceSheet loads
 * the balances up to a date and hands them to balanceSheetFrom, which groups them by nature,
 * totals each group and adds the profit drawn from the same list. The two sides are worked out
 * separately, so they agree when the openings and vouchers in the list balance.
 */
#include "core/accounting/balance_sheet.h"

#include "core/accounting/profit_and_loss.h"
#include "core/accounting/records.h"
#include "core/pos/rounding.h"

namespace qv::accounting {
namespace json = boost::json;

BalanceSheet balanceSheetFrom(const std::vector<LedgerBalance>& balances) {
  BalanceSheet out;
  out.assets = buildSections(balances, nature::asset);
  out.liabilities = buildSections(balances, nature::liability);
  out.equity = buildSections(balances, nature::equity);
  out.asset_total = sectionsTotal(out.assets);
  out.liability_total = sectionsTotal(out.liabilities);
  out.equity_total = sectionsTotal(out.equity);
  // The profit and loss over the same balances: all income and expense up to the date.
  out.retained_pl = profitAndLossFrom(balances).net_profit;
  out.total_left = out.asset_total;
  // Rounded after adding, since a sum of three doubles can carry a tiny binary remainder. With
  // 2000, 500 and 700 it gives 3200.
  out.total_right = pos::roundMoney(out.liability_total + out.equity_total + out.retained_pl);
  return out;
}

BalanceSheet computeBalanceSheet(AccountingStore& store, const std::string& asOf) {
  // The start of the range stays open, so profit accumulates from the first voucher.
  return balanceSheetFrom(computeLedgerBalances(store, DateRange{{}, asOf}));
}

json::object toJson(const BalanceSheet& sheet) {
  return json::object{{"assets", toJson(sheet.assets)},
                      {"liabilities", toJson(sheet.liabilities)},
                      {"equity", toJson(sheet.equity)},
                      {"asset_total", sheet.asset_total},
                      {"liability_total", sheet.liability_total},
                      {"equity_total", sheet.equity_total},
                      {"retained_pl", sheet.retained_pl},
                      {"total_left", sheet.total_left},
                      {"total_right", sheet.total_right}};
}

}  // namespace qv::accounting
