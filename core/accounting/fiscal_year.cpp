/*
 * Works out the current fiscal year, closes it and undoes the last closing. The settings carry the
 * state: current_fy_start names the open year and fy_history lists the closures, the latest at the
 * back. Closing appends a closure and sets the start one year on; reopening takes the last closure
 * off and sets the start back. Each commits its voucher and settings changes as one batch.
 */
#include "core/accounting/fiscal_year.h"

#include <cmath>
#include <cstdio>

#include "core/accounting/chart.h"
#include "core/accounting/profit_and_loss.h"
#include "core/accounting/store.h"
#include "core/platform/calendar.h"
#include "core/pos/rounding.h"
#include "core/storage/record_store.h"

namespace qv::accounting {
namespace json = boost::json;
using pos::roundMoney;

namespace {

struct CivilDate {
  int year = 1970, month = 1, day = 1;
};

// The calendar date `day - 1` days after the first of the month, months past December
// rolling into later years (as the page's Date does).
CivilDate normalized(int year, int month, int day) {
  const int monthIndex = month - 1;
  // Division rounds toward zero, so months before January need their own branch. Month 14 has
  // index 13 and shift 1: February of the next year. Month 0 has index -1 and shift -1: December
  // of the year before.
  const int yearShift = monthIndex >= 0 ? monthIndex / 12 : -((11 - monthIndex) / 12);
  const int64_t first =
      platform::epochMillisOf(year + yearShift, monthIndex - yearShift * 12 + 1, 1);
  const auto t = platform::localDateTimeAt(first + int64_t{day - 1} * 86'400'000, 0);
  return {t.year, t.month, t.day};
}

// The first of a month gives day 0, which normalized turns into the last day of the month before:
// 2025-04-01 becomes 2025-03-31.
CivilDate dayBefore(const CivilDate& date) {
  return normalized(date.year, date.month, date.day - 1);
}

// Zero padding lets fiscalYearOf compare dates as strings.
std::string text(const CivilDate& date) {
  char out[24];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d", date.year, date.month, date.day);
  return out;
}

std::optional<CivilDate> parseDate(std::string_view text) {
  CivilDate date;
  char tail = 0;
  // The %c must find nothing: "2025-4-01x" has ten characters too, but converts four fields, not
  // three, and is turned down.
  if (text.size() != 10 ||
      std::sscanf(std::string(text).c_str(), "%4d-%2d-%2d%c", &date.year, &date.month, &date.day,
                  &tail) != 3 ||
      date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) {
    return std::nullopt;
  }
  return date;
}

// 29 February runs on in a common year: 2024-02-29 gives 2025-03-01, so that fiscal year ends on
// 2025-02-28.
CivilDate oneYearAfter(const CivilDate& date) {
  return normalized(date.year + 1, date.month, date.day);
}

FiscalYear yearStartingOn(const CivilDate& start) {
  const CivilDate end = dayBefore(oneYearAfter(start));
  char label[32];
  // A start of 2025-04-01 ends on 2026-03-31 and reads FY 2025-26. The second remainder keeps the
  // two digits from going negative.
  std::snprintf(label, sizeof label, "FY %d-%02d", start.year, ((end.year % 100) + 100) % 100);
  return {text(start), text(end), label};
}

std::string fixed2(double amount) {
  char out[48];
  std::snprintf(out, sizeof out, "%.2f", amount);
  return out;
}

}  // namespace

FiscalYear fiscalYearOf(const AccountingSettings& settings, const platform::Clock& clock) {
  // A stored start wins whatever today's date is, so an unclosed year stays current past its last
  // day. One that does not parse falls through to the month and day settings.
  if (settings.current_fy_start) {
    if (const auto start = parseDate(*settings.current_fy_start)) return yearStartingOn(*start);
  }
  const int month = settings.fy_start_month == 0 ? 4 : settings.fy_start_month;
  const int day = settings.fy_start_day == 0 ? 1 : settings.fy_start_day;
  const auto now = clock.toLocal(clock.nowMillis());
  const std::string today = platform::isoDate(now);
  CivilDate start = normalized(now.year, month, day);
  // On 2025-02-10 with a 1 April start, 2025-04-01 is still ahead, so the year began on
  // 2024-04-01. On the start day itself the new year already counts.
  if (today < text(start)) start = normalized(now.year - 1, month, day);
  return yearStartingOn(start);
}

FiscalYear getCurrentFiscalYear(AccountingStore& store) {
  return fiscalYearOf(store.getAccountingSettings(), store.records().services().clock);
}

CloseOutcome closeFiscalYear(AccountingStore& store, bool postClosingJournal) {
  storage::WriteBatch batch(store.records());
  const AccountingSettings settings = store.getAccountingSettings();
  const auto& clock = store.records().services().clock;
  const FiscalYear year = fiscalYearOf(settings, clock);
  std::vector<FiscalYearClosure> history = settings.fy_history.value_or(
      std::vector<FiscalYearClosure>{});
  for (const auto& closed : history) {
    if (closed.from == year.from && closed.to == year.to) {
      return {false, year.label + " is already closed.", std::nullopt};
    }
  }

  // Computed before the closing voucher is added, as that voucher is dated on the last day of this
  // same range.
  const ProfitAndLoss statement = computeProfitAndLoss(store, DateRange{year.from, year.to});
  const double net = roundMoney(statement.net_profit);
  FiscalYearClosure closure;
  closure.from = year.from;
  closure.to = year.to;
  closure.closed_at = platform::isoTimestamp(clock.nowMillis());
  closure.net_profit = net;

  if (postClosingJournal) {
    std::vector<VoucherEntry> entries;
    const auto close = [&](const std::vector<StatementSection>& sections, bool debitWhenPositive) {
      for (const auto& section : sections) {
        for (const auto& ledger : section.ledgers) {
          // Income of 1000 is debited, expense of 600 credited, and the net 400 goes to capital as
          // a credit below. A negative amount swaps the side, so the entry itself stays positive.
          const bool debit = (ledger.amount > 0) == debitWhenPositive;
          entries.push_back({ledger.id, roundMoney(std::fabs(ledger.amount)),
                             std::string(debit ? DEBIT : CREDIT), {}});
        }
      }
    };
    close(statement.income, /*debitWhenPositive=*/true);
    close(statement.expense, /*debitWhenPositive=*/false);
    const std::string capital(DEFAULT_LEDGER_IDS.capital);
    if (net > 0) entries.push_back({capital, net, std::string(CREDIT), {}});
    if (net < 0) entries.push_back({capital, -net, std::string(DEBIT), {}});
    // With no income or expense there are no entries: no voucher is posted, yet the closure is
    // still recorded, without a closing_voucher_id.
    if (entries.size() >= 2) {
      Voucher voucher;
      voucher.type = "journal";
      voucher.date = year.to;
      voucher.narration = "Closing entries for " + year.label + " — net " +
                          (net >= 0 ? "profit" : "loss") + " " + fixed2(std::fabs(net));
      voucher.entries = std::move(entries);
      voucher.source = SOURCE_MANUAL;
      // Balanced by construction: not passed through validateEntries.
      closure.closing_voucher_id = store.addVoucher(std::move(voucher)).id;
    }
  }

  history.push_back(closure);
  const auto start = parseDate(year.from);
  (void)store.saveAccountingSettings(
      json::object{{"current_fy_start", text(oneYearAfter(*start))},
                   {"fy_history", toJsonArray(history)}});
  if (!batch.commitAllOrNothing().ok) return {false, std::string(CLOSE_NOT_STORED), std::nullopt};
  return {true, {}, std::move(closure)};
}

Result reopenLastFiscalYear(AccountingStore& store) {
  storage::WriteBatch batch(store.records());
  const AccountingSettings settings = store.getAccountingSettings();
  if (!settings.fy_history || settings.fy_history->empty()) {
    return Result::refused("No closures to undo.");
  }
  std::vector<FiscalYearClosure> history = *settings.fy_history;
  // A copy, since pop_back destroys the element it is taken from.
  const FiscalYearClosure last = history.back();
  history.pop_back();
  // Nothing happens when the voucher was already deleted by hand.
  if (last.closing_voucher_id) store.deleteVoucher(*last.closing_voucher_id);
  (void)store.saveAccountingSettings(
      json::object{{"current_fy_start", last.from}, {"fy_history", toJsonArray(history)}});
  if (!batch.commitAllOrNothing().ok) return Result::refused(std::string(REOPEN_NOT_STORED));
  return Result::success();
}

json::object toJson(const FiscalYear& year) {
  return json::object{{"from", year.from}, {"to", year.to}, {"label", year.label}};
}

json::object toJson(const CloseOutcome& outcome) {
  if (!outcome.ok) return json::object{{"ok", false}, {"reason", outcome.reason}};
  // Relies on closeFiscalYear setting closure whenever ok is true; refusals leave it empty.
  return json::object{{"ok", true}, {"closure", toJson(*outcome.closure)}};
}

}  // namespace qv::accounting
