/*
 * Works out the figures of the Accounts dashboard and turns them, with their texts, into the JSON
 * the screen shows. dashboardOf takes the active year and the closures from the settings, computes
 * the balances for all time and for that year together, and adds the record counts and the newest
 * vouchers. toJson works from the finished Dashboard alone and does not go back to the store.
 * Closing and re-opening are passed on to the fiscal year functions, and the message is worded
 * here. A Dashboard built earlier does not follow such a change, so it has to be computed again.
 */
#include "core/accounting/dashboard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "core/accounting/balance_sheet.h"
#include "core/accounting/ledger_balances.h"
#include "core/accounting/profit_and_loss.h"
#include "core/accounting/store.h"
#include "core/pos/rounding.h"
#include "core/storage/record_store.h"
#include "core/storage/record_store.h"

namespace qv::accounting {
namespace json = boost::json;

namespace {

constexpr size_t kClosuresShown = 5;
// Both the length of the recent list and the size of the pages it is read in.
constexpr size_t kRecentShown = 5;

// Counts only the elements that are objects, so a stray null or string in a stored list does not
// raise the number shown.
size_t objectsIn(const json::array& list) {
  return static_cast<size_t>(
      std::count_if(list.begin(), list.end(), [](const json::value& v) { return v.is_object(); }));
}

// Reads the stored JSON directly. The total is the sum of the debit lines alone, since adding the
// credits would count a balanced voucher twice: debits of 70 and 0.5 against a credit of 70.5 give
// 70.5.
RecentVoucher recentOf(const json::object& voucher) {
  RecentVoucher out;
  out.id = textOf(voucher, "id");
  out.number = textOf(voucher, "number");
  out.type = textOf(voucher, "type");
  out.narration = textOf(voucher, "narration");
  out.date = textOf(voucher, "date");
  double debit = 0;
  // A voucher whose entries are missing or not an array is still listed, with a total of 0.
  if (const auto* entries = voucher.if_contains("entries"); entries && entries->is_array()) {
    for (const auto& element : entries->get_array()) {
      const auto* entry = element.if_object();
      if (entry && textOf(*entry, "type") == DEBIT) debit += numberOf(*entry, "amount");
    }
  }
  // Rounded once after the sum, so the lines' own rounding errors do not add up.
  out.debit_total = pos::roundMoney(debit);
  return out;
}

// A result by its sign, for a tile: zero counts as a profit.
json::object signedResult(double value, std::string_view profit, std::string_view loss) {
  // The sign moves into the label and the flag, and the amount is always its absolute value:
  // -250.25 gives the loss label, 250.25 and positive false.
  return {{"label", value >= 0 ? profit : loss}, {"amount", std::fabs(value)}, {"positive", value >= 0}};
}

}  // namespace

// A tolerance instead of equality, because sums of doubles can differ in their last digits even
// when the books agree.
bool Dashboard::balanced() const { return std::fabs(total_left - total_right) < 0.01; }

Dashboard dashboardOf(AccountingStore& store) {
  Dashboard out;
  // One reading of the settings serves both the active year and the closures below, so the two
  // cannot disagree.
  const AccountingSettings settings = store.getAccountingSettings();
  out.year = fiscalYearOf(settings, store.records().services().clock);

  // All time and the active year from one scan of the vouchers. The balance sheet with no
  // as-of date covers every voucher, so it shares the all-time balances.
  const StoredBook book(store);
  // The order matters: balances[0] belongs to the empty range, which means all time, and
  // balances[1] to the active year.
  const std::array<DateRange, 2> ranges{DateRange{}, DateRange{out.year.from, out.year.to}};
  const auto balances = computeLedgerBalances(book, ranges);
  const ProfitAndLoss all = profitAndLossFrom(balances[0]);
  const BalanceSheet sheet = balanceSheetFrom(balances[0]);
  const ProfitAndLoss year = profitAndLossFrom(balances[1]);

  out.income_total = all.income_total;
  out.expense_total = all.expense_total;
  out.net_profit = all.net_profit;
  out.asset_total = sheet.asset_total;
  out.liability_total = sheet.liability_total;
  out.equity_total = sheet.equity_total;
  out.retained_pl = sheet.retained_pl;
  out.total_left = sheet.total_left;
  out.total_right = sheet.total_right;
  out.year_income = year.income_total;
  out.year_expense = year.expense_total;
  out.year_net_profit = year.net_profit;

  out.groups = objectsIn(book.groups());
  out.ledgers = objectsIn(book.ledgers());
  out.vouchers = book.entryIndex().vouchers.size();
  // The newest few from the front of the list, not the whole list.
  for (size_t offset = 0; out.recent.size() < kRecentShown; offset += kRecentShown) {
    // A further page is read only when earlier ones held elements that are not objects; normally
    // the first five are enough.
    const auto page = store.records().readPage(ACC_VOUCHERS_KEY, offset, kRecentShown);
    // An unreadable page ends the list with what has been collected so far.
    if (!page) break;
    for (const auto& stored : *page) {
      // A later page can hold more than is still wanted: with four collected from the first page,
      // only one more is taken from the second.
      if (out.recent.size() == kRecentShown) break;
      if (const auto* voucher = stored.if_object()) out.recent.push_back(recentOf(*voucher));
    }
    // A short page is the end of the list. A book with two vouchers stops here after one read,
    // since its recent list never reaches five.
    if (page->size() < kRecentShown) break;
  }

  // Without any closure last_closure stays unset, and toJson then gives no re-open prompt.
  if (settings.fy_history && !settings.fy_history->empty()) {
    const auto& history = *settings.fy_history;
    out.last_closure = history.back();
    // The history is stored oldest first, so walking it from the back gives the newest first, and
    // the limit drops the oldest.
    for (auto c = history.rbegin(); c != history.rend() && out.closures.size() < kClosuresShown; ++c) {
      out.closures.push_back(*c);
    }
  }
  return out;
}

std::string nextFiscalYearLabel(std::string_view label) {
  int start = 0, end = 0;
  char tail = 0;
  // sscanf needs a terminated string, which a string_view does not promise.
  const std::string text(label);
  // Exactly two conversions mean that nothing follows the end year. The extra %c catches a tail,
  // so "FY 2025-26x" gives 3 and "FY 2025" gives 1, and both come back unchanged.
  if (std::sscanf(text.c_str(), "FY %d-%d%c", &start, &end, &tail) != 2) return text;
  char out[32];
  // The start year is not wrapped but the end year is, padded to two digits: 2099 and 0 become
  // 2100 and 01, 2098 and 99 become 2099 and 00.
  std::snprintf(out, sizeof out, "FY %d-%02d", start + 1, (end + 1) % 100);
  return out;
}

json::object toJson(const Dashboard& d) {
  const bool balanced = d.balanced();
  json::value bars = nullptr;
  // With both totals at zero the bars stay null, which also keeps the division below from dividing
  // by zero.
  if (d.income_total != 0 || d.expense_total != 0) {
    // Absolute values, because returns larger than the sales can make a total negative. Income of
    // 1355 and expense of 600.55 give 100 and about 44.3.
    const double larger = std::max(std::fabs(d.income_total), std::fabs(d.expense_total));
    bars = json::object{{"income_pct", std::fabs(d.income_total) / larger * 100},
                        {"expense_pct", std::fabs(d.expense_total) / larger * 100}};
  }

  json::array closures;
  for (const auto& c : d.closures) {
    closures.push_back(json::object{{"from", c.from},
                                    {"to", c.to},
                                    {"closed_at", c.closed_at},
                                    {"amount", std::fabs(c.net_profit)},
                                    {"profit", c.net_profit >= 0}});
  }
  json::value last = nullptr;
  std::string reopenPrompt;
  if (d.last_closure) {
    last = json::object{{"from", d.last_closure->from}, {"to", d.last_closure->to}};
    reopenPrompt = "Re-open the most recent FY (" + d.last_closure->from + " to " + d.last_closure->to +
                   ")? This deletes the closing journal voucher and sets the active FY back to that period.";
  }

  json::array recent;
  for (const auto& v : d.recent) {
    recent.push_back(json::object{{"id", v.id},
                                  {"number", v.number},
                                  {"type", v.type},
                                  {"narration", v.narration},
                                  {"date", v.date},
                                  {"debit_total", v.debit_total}});
  }

  const FiscalYear& fy = d.year;
  // The same rule for zero as in signedResult, so the dialog's wording agrees with the year's
  // label.
  const bool yearProfit = d.year_net_profit >= 0;
  // The journal sentence comes in three pieces to be joined as before, ledger, after; the trailing
  // blank in the first one separates it from the ledger's name.
  json::object closeDialog{
      {"title", "Close " + fy.label},
      {"intro", "You're about to close " + fy.label + " (" + fy.from + " \u2192 " + fy.to +
                    ") and start a new fiscal year."},
      {"journal_before", "Auto-creates a journal voucher dated " + fy.to +
                             " that debits every income ledger, credits every expense ledger, and "
                             "routes the net " +
                             (yearProfit ? "profit" : "loss") + " to "},
      {"journal_ledger", "Owner's Capital A/c"},
      {"journal_after", ". Recommended."},
      {"notice", "After closing, FY-filtered reports will default to the new year (" +
                     nextFiscalYearLabel(fy.label) +
                     "). Past vouchers remain accessible via custom date ranges. You can re-open the "
                     "last FY from the dashboard if needed."}};

  // The year's net and ytd carry the same figure and differ only in their labels. The balance
  // status is decided on the unrounded difference and diff is rounded, so a difference of 0.004
  // reads as balanced with a diff of 0.
  return {{"income_total", d.income_total},
          {"expense_total", d.expense_total},
          {"net", signedResult(d.net_profit, "Net Profit", "Net Loss")},
          {"balance_sheet", json::object{{"balanced", balanced},
                                         {"status", balanced ? "Balanced" : "Unbalanced"},
                                         {"asset_total", d.asset_total},
                                         {"liability_total", d.liability_total},
                                         {"equity_total", d.equity_total},
                                         {"retained_pl", d.retained_pl},
                                         {"diff", pos::roundMoney(std::fabs(d.total_left - d.total_right))}}},
          {"counts", json::object{{"groups", d.groups}, {"ledgers", d.ledgers}, {"vouchers", d.vouchers}}},
          {"bars", bars},
          {"fiscal_year", json::object{{"from", fy.from},
                                       {"to", fy.to},
                                       {"label", fy.label},
                                       {"income_total", d.year_income},
                                       {"expense_total", d.year_expense},
                                       {"net", signedResult(d.year_net_profit, "Net Profit", "Net Loss")},
                                       {"ytd", signedResult(d.year_net_profit, "YTD Profit", "YTD Loss")}}},
          {"closures", std::move(closures)},
          {"last_closure", last},
          {"recent", std::move(recent)},
          {"close_dialog", std::move(closeDialog)},
          {"reopen_prompt", reopenPrompt}};
}

DashboardOutcome closeFiscalYearFromDashboard(AccountingStore& store, bool postClosingJournal) {
  // Read before closing, because a successful close makes the next year the active one and the
  // message has to name the year that was closed.
  const std::string label = getCurrentFiscalYear(store).label;
  const CloseOutcome closed = closeFiscalYear(store, postClosingJournal);
  if (!closed.ok) return {false, "Failed: " + closed.reason};
  // Asking for the journal is not enough to report it: a year without income or expense closes
  // with no voucher id, and the message then leaves that part out.
  const bool posted = closed.closure && closed.closure->closing_voucher_id;
  return {true, label + " closed" + (posted ? " \u00B7 closing journal posted" : "") + ". New FY started."};
}

DashboardOutcome reopenFiscalYearFromDashboard(AccountingStore& store) {
  const Result reopened = reopenLastFiscalYear(store);
  if (!reopened.ok) return {false, "Failed: " + reopened.reason};
  return {true, "Last FY re-opened."};
}

json::object toJson(const DashboardOutcome& outcome) {
  return {{"ok", outcome.ok}, {"message", outcome.message}};
}

}  // namespace qv::accounting
