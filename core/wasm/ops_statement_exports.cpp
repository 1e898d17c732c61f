// What the statement screens show beyond the statements themselves, and their exports: the
// period picker, the day book by date, the trial balance by group, a ledger's customer
// breakdown, and every statement's PDF draw-list and workbook with its file name. The screens
// pass the statements they show back for their documents; the day book and the breakdown are
// read from the book here.
#include "core/accounting/customer_breakdown.h"
#include "core/accounting/day_book.h"
#include "core/accounting/ledger_statement.h"
#include "core/accounting/period.h"
#include "core/accounting/statement_fields.h"
#include "core/accounting/statement_pdf.h"
#include "core/accounting/statement_sheets.h"
#include "core/accounting/store.h"
#include "core/pos/moments.h"
#include "core/wasm/arguments.h"
#include "core/wasm/operations.h"
#include "core/wasm/services.h"

namespace qv::wasm {
namespace {

namespace json = boost::json;
using namespace qv::accounting;

platform::LocalDateTime localNow() {
  const auto& clock = services().clock;
  return clock.toLocal(clock.nowMillis());
}

// The day book over {from, to}, of one type; with {limit}, only its first `limit` vouchers in
// its days (its count and turnover still over all of them).
DayBook dayBookFor(const json::object& args) {
  AccountingStore store(recordStore());
  const StoredBook book(store);
  LedgerNames names;
  forEachObject(book.ledgers(), [&](const json::object& ledger) {
    names.emplace(textAt(ledger, "id"), textAt(ledger, "name"));
  });
  if (const auto* limit = args.if_contains("limit"); limit && limit->is_number()) {
    const double asked = limit->to_number<double>();
    return dayBookPage(book, rangeFromJson(args), textAt(args, "type"), names,
                       asked > 0 ? static_cast<size_t>(asked) : 0);
  }
  return dayBook(dayBookOf(book, rangeFromJson(args)), textAt(args, "type"), names);
}

// The slug a statement's files are named with.
std::string fileSlugOf(std::string_view kind, const json::object& args) {
  if (kind == kLedgerStatement)
    return fileSlug(textAt(objectAt(objectAt(args, "statement"), "ledger"), "name"));
  if (kind == kBalanceSheet) return std::string(textAt(args, "label"));
  return fileSlug(textAt(args, "label"));
}

json::value refusal(std::string reason) {
  return json::object{{"ok", false}, {"reason", std::move(reason)}};
}

}  // namespace

QV_OPERATION(periodPresets) {
  json::array presets;
  for (const auto& preset : PERIOD_PRESETS) presets.push_back({{"id", preset.id}, {"label", preset.label}});
  return presets;
}

// {preset, fy_from, custom_from, custom_to} → {from, to, label, slug}; empty ends are open.
QV_OPERATION(statementPeriod) {
  const auto& a = argsObject(args);
  PeriodInputs inputs{std::string(textAt(a, "preset")), std::string(textAt(a, "fy_from")),
                      std::string(textAt(a, "custom_from")), std::string(textAt(a, "custom_to"))};
  if (inputs.preset.empty()) inputs.preset = "fy";
  const Period period = periodFor(inputs, localNow());
  return json::object{{"from", period.from}, {"to", period.to}, {"label", period.label}, {"slug", period.slug}};
}

// {from, to, type} → {days, count, turnover}
// {from, to, type, limit?}
QV_OPERATION(dayBookView) { return toJson(dayBookFor(argsObject(args))); }

// {trial_balance} → [{group_name, net_debit, net_credit, rows}]
QV_OPERATION(trialBalanceGroups) {
  return toJson(trialBalanceGroups(objectAt(argsObject(args), "trial_balance")));
}

// {ledger_id} → {groups, count, total_debit, total_credit} over all time, or null when the
// ledger or its group does not exist.
QV_OPERATION(customerBreakdown) {
  AccountingStore store(recordStore());
  const auto statement = buildLedgerStatement(store, textAt(argsObject(args), "ledger_id"), DateRange{});
  if (!statement) return nullptr;
  return toJson(customerBreakdown(toJson(*statement)));
}

// {kind, statement (the day book: from, to, type), label, symbol} → {file_name, model}
QV_OPERATION(statementPdf) {
  const auto& a = argsObject(args);
  const std::string_view kind = textAt(a, "kind");
  const auto now = localNow();
  const StatementHeading heading{std::string(textAt(a, "symbol")), std::string(textAt(a, "label")),
                                 pos::localDateText(now) + ", " + pos::localTimeText(now)};
  const json::object& statement = objectAt(a, "statement");
  exporting::PdfDocument pdf;
  if (kind == kDayBook) pdf = dayBookPdf(dayBookFor(a), heading);
  else if (kind == kLedgerStatement) pdf = ledgerStatementPdf(statement, heading);
  else if (kind == kTrialBalance) pdf = trialBalancePdf(statement, heading);
  else if (kind == kTradingAccount) pdf = tradingAccountPdf(statement, heading);
  else if (kind == kProfitAndLoss) pdf = profitAndLossPdf(statement, heading);
  else if (kind == kBalanceSheet) pdf = balanceSheetPdf(statement, heading);
  else return refusal("Unknown statement: " + std::string(kind));
  return json::object{{"file_name", statementFileName(kind, fileSlugOf(kind, a), ".pdf")},
                      {"model", pdf.model()}};
}

// {kind, statement (the day book: from, to, type), label} → {file_name, sheets}
QV_OPERATION(statementSheets) {
  const auto& a = argsObject(args);
  const std::string_view kind = textAt(a, "kind");
  const std::string_view label = textAt(a, "label");
  const json::object& statement = objectAt(a, "statement");
  json::array sheets;
  if (kind == kDayBook) sheets = dayBookSheets(dayBookFor(a), label);
  else if (kind == kLedgerStatement) sheets = ledgerStatementSheets(statement, label);
  else if (kind == kTrialBalance) sheets = trialBalanceSheets(statement, label);
  else if (kind == kTradingAccount) sheets = tradingAccountSheets(statement, label);
  else if (kind == kProfitAndLoss) sheets = profitAndLossSheets(statement, label);
  else if (kind == kBalanceSheet) sheets = balanceSheetSheets(statement, label);
  else return refusal("Unknown statement: " + std::string(kind));
  return json::object{{"file_name", statementFileName(kind, fileSlugOf(kind, a), ".xlsx")},
                      {"sheets", std::move(sheets)}};
}

}  // namespace qv::wasm
