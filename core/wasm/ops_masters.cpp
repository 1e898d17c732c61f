// The master screens of the Accounts area: the Groups tree and the Ledgers list with their
// editors and exports, and the read-only customer directory. Arguments are named members of
// one object; amounts come back written with the currency symbol the view passes.
#include <cmath>


#include "core/accounting/customer_directory.h"
#include "core/accounting/group_tree.h"
#include "core/accounting/ledger_balances.h"
#include "core/accounting/master_forms.h"
#include "core/accounting/masters_export.h"
#include "core/accounting/store.h"
#include "core/export/export.h"
#include "core/pos/documents.h"
#include "core/pos/store.h"
#include "core/storage/record_store.h"
#include "core/wasm/operations.h"
#include "core/wasm/services.h"

namespace qv::wasm {
namespace {

namespace json = boost::json;
using namespace qv::accounting;

// An absent member, an explicit null and a non-object args all read as null. The reference points
// into args or at the static, so args must outlive it.
const json::value& member(const json::value& args, std::string_view name) {
  static const json::value missing;
  const auto* object = args.if_object();
  const auto* found = object ? object->if_contains(name) : nullptr;
  return found ? *found : missing;
}

std::string text(const json::value& args, std::string_view name) {
  const auto& value = member(args, name);
  return value.is_string() ? std::string(value.get_string()) : std::string();
}

// A missing, non-text or empty symbol falls back to the rupee sign.
std::string symbolOf(const json::value& args) {
  std::string symbol = text(args, "symbol");
  return symbol.empty() ? "\u20B9" : symbol;
}

// Every ledger's all-time figures (openings included), as the balances compute them.
FiguresByLedger allTimeFigures(AccountingStore& store) {
  // Keyed by ledger id for lookup while the lists are built. A ledger that computeLedgerBalances
  // returns no row for has no entry here.
  FiguresByLedger figures;
  for (const auto& row : computeLedgerBalances(store, DateRange{})) {
    figures[row.ledger_id] = {row.debit, row.credit, row.net};
  }
  return figures;
}

GroupFilters groupFilters(const json::value& args) {
  // Filled by position: search, nature, scope. All three are text, so a changed order would still
  // compile and filter on the wrong member. Members not sent become empty text.
  return {text(args, "search"), text(args, "nature"), text(args, "scope")};
}

LedgerFilters ledgerFilters(const json::value& args) {
  return {text(args, "search"), text(args, "group_id")};
}

// The listed rows of the directory: customers and sales read once, then the search applied.
std::vector<DirectoryRow> directoryRows(const json::value& args) {
  pos::PosStore pos(recordStore());
  // Must stay a named local: the sales reference below points into it until the function returns.
  const auto stored = recordStore().readJson(pos::keys::kTransactions);
  static const json::array none;
  // Both arms are existing arrays, so the reference binds without copying the sales. If the record
  // is missing or not an array, the customers are still listed, with no sales behind them.
  const json::array& sales = stored && stored->is_array() ? stored->get_array() : none;
  return filterDirectory(customerDirectory(pos.getCustomers(), sales), text(args, "search"));
}

}  // namespace

// ---- groups ----

QV_OPERATION(groupsScreen) {
  AccountingStore store(recordStore());
  // Kept in a local because both the tree and the total in the reply use it.
  const auto groups = store.getGroups();
  const auto filters = groupFilters(args);
  const std::string symbol = symbolOf(args);
  json::array rows;
  // The figures cover all dates; the filters decide which groups are listed and do not enter into
  // the figures passed in.
  for (const auto& row : groupTree(groups, store.getLedgers(), allTimeFigures(store), filters)) {
    const Group& g = row.group;
    // The balance is written without its sign, so -1250 and 1250 show as the same amount. The
    // depth gives the row's level, since the tree crosses as a flat list.
    rows.push_back(json::object{{"id", g.id},
                                {"name", g.name},
                                {"depth", row.depth},
                                {"nature", g.nature},
                                {"is_pl", g.is_pl},
                                {"is_default", g.is_default},
                                {"ledgers", row.ledgers},
                                {"balance", pos::formatAmount(std::fabs(row.balance), symbol)}});
  }
  // The total counts every group, listed or not. Together with the filtered flag it lets the view
  // tell a search without matches from a chart without groups.
  return json::object{{"total", groups.size()}, {"filtered", filters.any()}, {"rows", std::move(rows)}};
}

QV_OPERATION(groupsExport) {
  // No filters are read here: the export holds the whole chart even while the screen shows a
  // search, unlike ledgersExport.
  AccountingStore store(recordStore());
  const auto groups = store.getGroups();
  const auto ledgers = store.getLedgers();
  const auto figures = allTimeFigures(store);
  json::array rows = groupExportRows(groups, ledgers, figures);
  // The members are evaluated from left to right, so the CSV text is made while the rows are still
  // in place. Keep it ahead of the move.
  return json::object{{"csv", exporting::csvText(rows)},
                      {"rows", std::move(rows)},
                      {"pdf", groupsPdf(groups, ledgers, figures, symbolOf(args), services().clock)}};
}

QV_OPERATION(saveGroupForm) {
  AccountingStore store(recordStore());
  // The form is parsed into its own type first and the outcome of saveGroupForm is answered as it
  // stands, so this layer adds no checks. A missing id is passed on as empty text.
  return toJson(saveGroupForm(store, text(args, "id"), groupFormFromJson(member(args, "form"))));
}

// ---- ledgers ----

QV_OPERATION(ledgersScreen) {
  AccountingStore store(recordStore());
  const auto ledgers = store.getLedgers();
  const std::string symbol = symbolOf(args);
  const auto amount = [&](double value) { return pos::formatAmount(value, symbol); };
  json::array rows;
  // The filters narrow the rows only; the total in the reply still counts all ledgers.
  for (const auto& row : ledgerList(ledgers, store.getGroups(), allTimeFigures(store), ledgerFilters(args))) {
    const Ledger& l = row.ledger;
    // Signed: above zero is a debit balance, below zero a credit balance.
    const double net = row.figures.net;
    // Zero openings and closings show as a dash. An opening of 500 of type CREDIT is written as
    // the amount and " Cr"; any other type gets " Dr". A net of -200 is written as 200 with the
    // side from closingSide, and closing_side is "cr"; a net of 0 leaves closing_side empty.
    rows.push_back(json::object{
        {"id", l.id},
        {"name", l.name},
        {"is_default", l.is_default},
        {"group", row.group_name.empty() ? std::string("\u2014") : row.group_name},
        {"opening", l.opening_balance == 0
                        ? std::string("\u2014")
                        : amount(l.opening_balance) + (l.opening_type == CREDIT ? " Cr" : " Dr")},
        {"debit", amount(row.figures.debit)},
        {"credit", amount(row.figures.credit)},
        {"closing", net == 0 ? std::string("\u2014")
                             : amount(std::fabs(net)) + " " + std::string(closingSide(net))},
        {"closing_side", net > 0 ? "dr" : net < 0 ? "cr" : ""},
    });
  }
  return json::object{{"total", ledgers.size()}, {"rows", std::move(rows)}};
}

QV_OPERATION(ledgersExport) {
  AccountingStore store(recordStore());
  // Uses the same filters as ledgersScreen, so the export holds the ledgers the screen lists for
  // the same arguments.
  const auto rows = ledgerList(store.getLedgers(), store.getGroups(), allTimeFigures(store),
                               ledgerFilters(args));
  // A separate table for the CSV and the rows member; the PDF is laid out from the ledger rows
  // themselves, which is why both are kept.
  json::array table = ledgerExportRows(rows);
  return json::object{{"csv", exporting::csvText(table)},
                      {"rows", std::move(table)},
                      {"pdf", ledgersPdf(rows, symbolOf(args), services().clock)}};
}

QV_OPERATION(saveLedgerForm) {
  AccountingStore store(recordStore());
  return toJson(saveLedgerForm(store, text(args, "id"), ledgerFormFromJson(member(args, "form"))));
}

// ---- customer directory ----

QV_OPERATION(customerDirectory) {
  // Passes an empty object in place of args, so a search that was sent is ignored and the whole
  // directory is answered. Only the symbol is taken from args.
  return directoryView(directoryRows(json::object()), symbolOf(args), services().clock);
}

QV_OPERATION(customerSearchNeedle) { return json::value(directoryNeedle(text(args, "search"))); }

// {file_name, csv} or {file_name, pdf} for the rows the search lists.
QV_OPERATION(customerExport) {
  const auto& full = member(args, "full");
  // Only a JSON true asks for the full export; the text "true" or the number 1 counts as false.
  const bool isFull = full.is_bool() && full.get_bool();
  // Here args is passed on, so the search does apply, for both formats.
  const auto rows = directoryRows(args);
  const auto& clock = services().clock;
  // Any format other than the exact text "pdf", a missing one included, gives CSV.
  if (text(args, "format") == "pdf") {
    // The same flag goes to the file name and to the contents, so the two agree on which kind of
    // export this is.
    return json::object{{"file_name", directoryFileName(isFull, ".pdf", clock.nowMillis())},
                        {"pdf", directoryPdf(rows, isFull, symbolOf(args), clock)}};
  }
  return json::object{{"file_name", directoryFileName(isFull, ".csv", clock.nowMillis())},
                      {"csv", exporting::csvText(directoryCsvRows(rows, isFull, clock))}};
}

}  // namespace qv::wasm
