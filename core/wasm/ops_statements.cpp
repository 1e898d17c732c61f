// What the book reports, as the views reach it: balances, the trial balance, the profit and
// loss, the trading account, the balance sheet, the day book, a ledger's statement, and the
// fiscal year with its close and re-open, and the Accounts dashboard. Ranges are {from?, to?} (YYYY-MM-DD, empty = absent).
#include "core/accounting/balance_sheet.h"
#include "core/accounting/dashboard.h"
#include "core/accounting/day_book.h"
#include "core/accounting/fiscal_year.h"
#include "core/accounting/ledger_balances.h"
#include "core/accounting/ledger_statement.h"
#include "core/accounting/profit_and_loss.h"
#include "core/accounting/store.h"
#include "core/accounting/trading_account.h"
#include "core/accounting/trial_balance.h"
#include "core/wasm/arguments.h"
#include "core/wasm/operations.h"
#include "core/wasm/services.h"

namespace qv::wasm {
namespace {

namespace json = boost::json;
using namespace qv::accounting;

AccountingStore book() { return AccountingStore(recordStore()); }

// {post_closing_journal?}: on unless it is false.
bool postClosingJournal(const json::value& args) {
  const auto* object = args.if_object();
  const auto* post = object ? object->if_contains("post_closing_journal") : nullptr;
  return !(post && post->is_bool() && !post->get_bool());
}

}  // namespace

QV_OPERATION(computeLedgerBalances) {
  AccountingStore store = book();
  return toJson(computeLedgerBalances(store, rangeFromJson(args)));
}

QV_OPERATION(computeTrialBalance) {
  AccountingStore store = book();
  return toJson(computeTrialBalance(store, rangeFromJson(args)));
}

QV_OPERATION(computeProfitAndLoss) {
  AccountingStore store = book();
  return toJson(computeProfitAndLoss(store, rangeFromJson(args)));
}

QV_OPERATION(computeTradingAccount) {
  AccountingStore store = book();
  return toJson(computeTradingAccount(store, rangeFromJson(args)));
}

QV_OPERATION(computeBalanceSheet) {
  AccountingStore store = book();
  return toJson(computeBalanceSheet(store, textArg(args, "asOf")));
}

QV_TEXT_OPERATION(listDayBook) {
  AccountingStore store = book();
  return dayBookText(store, rangeFromJson(args));
}

QV_OPERATION(buildLedgerStatement) {
  AccountingStore store = book();
  const auto statement =
      buildLedgerStatement(store, textArg(args, "ledger_id"), rangeFromJson(args));
  return statement ? json::value(toJson(*statement)) : json::value(nullptr);
}

QV_OPERATION(getCurrentFiscalYear) {
  AccountingStore store = book();
  return toJson(getCurrentFiscalYear(store));
}

QV_OPERATION(closeFiscalYear) {
  AccountingStore store = book();
  return toJson(closeFiscalYear(store, postClosingJournal(args)));
}

QV_OPERATION(reopenLastFiscalYear) {
  AccountingStore store = book();
  return toJson(reopenLastFiscalYear(store));
}

// The dashboard's figures and texts, read afresh from the book.
QV_OPERATION(dashboardView) {
  AccountingStore store = book();
  return toJson(dashboardOf(store));
}

// {post_closing_journal?} → {ok, message}: the message line's text, or the alert's.
QV_OPERATION(dashboardCloseFiscalYear) {
  AccountingStore store = book();
  return toJson(closeFiscalYearFromDashboard(store, postClosingJournal(args)));
}

// → {ok, message}: the message line's text either way.
QV_OPERATION(dashboardReopenFiscalYear) {
  AccountingStore store = book();
  return toJson(reopenFiscalYearFromDashboard(store));
}

}  // namespace qv::wasm
