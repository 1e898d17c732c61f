// The Accounts dashboard: the book's all-time result and balance check, the record counts,
// the active fiscal year with its result and past closures, the most recent vouchers, the
// close dialog's texts, and the close and re-open worded as the dashboard reports them.
#pragma once

#include <boost/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/accounting/fiscal_year.h"

namespace qv::accounting {

class AccountingStore;

struct RecentVoucher {
  std::string id;
  std::string number;
  std::string type;
  std::string narration;
  std::string date;
  double debit_total = 0;
};

struct Dashboard {
  // All time (no range): the profit and loss, and the balance sheet with no as-of date.
  double income_total = 0;
  double expense_total = 0;
  double net_profit = 0;  // negative for a loss
  double asset_total = 0;
  double liability_total = 0;
  double equity_total = 0;
  double retained_pl = 0;
  double total_left = 0;
  double total_right = 0;

  size_t groups = 0;
  size_t ledgers = 0;
  size_t vouchers = 0;

  // The active fiscal year and its profit and loss.
  FiscalYear year;
  double year_income = 0;
  double year_expense = 0;
  double year_net_profit = 0;

  std::vector<FiscalYearClosure> closures;  // the five newest, newest first
  std::optional<FiscalYearClosure> last_closure;  // what a re-open undoes
  std::vector<RecentVoucher> recent;  // the first five in stored order (most recently added)

  // The balance sheet's check: left and right differ by less than 0.01.
  bool balanced() const;
};

// Everything the dashboard shows, from one read of the book and one scan of its vouchers.
Dashboard dashboardOf(AccountingStore& store);

// The label of the year after `label`: both years one on, the end year modulo 100
// (FY 2025-26 → FY 2026-27, FY 2099-00 → FY 2100-01).
std::string nextFiscalYearLabel(std::string_view label);

// The figures with the texts the screen shows: result labels by sign (zero counts as a
// profit), the balance status, the bars, the close dialog's texts and the re-open prompt.
boost::json::object toJson(const Dashboard& dashboard);

struct DashboardOutcome {
  bool ok = false;
  std::string message;  // the message line on success; "Failed: " + reason otherwise
};

// label + " closed" (+ " · closing journal posted") + ". New FY started."
DashboardOutcome closeFiscalYearFromDashboard(AccountingStore& store, bool postClosingJournal);
// "Last FY re-opened." or "Failed: " + reason.
DashboardOutcome reopenFiscalYearFromDashboard(AccountingStore& store);

boost::json::object toJson(const DashboardOutcome& outcome);

}  // namespace qv::accounting
