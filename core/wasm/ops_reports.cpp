// Facade operations of the Reports view. `reportsOpen` takes the snapshot of the stored sales
// (read a page at a time where the storage keeps lists as rows) and the currency symbol (again
// on refresh), the one of the last opening while the sales, symbol and time zone are
// unchanged; every other operation works on that snapshot, so switching views and periods
// never rereads or decrypts the sales list. Sales recorded at the counter since the last
// opening are added in front of its snapshot; `reportsPrepare` makes the snapshot ahead of the
// first opening, a slice of the sales per call, where the storage keeps change stamps (the
// desktop program; elsewhere it does nothing and answers done). Where the sales' time order is
// kept beside them, the opening may hold only the newest sales and each operation reads on as
// far as its period needs (the ledger: every sale); `count` is how many it holds.
//
//   reportsPrepare {}                                -> {done}, or {done: false, waitMs} while a backup
//                                                       file is written and a little after
//   reportsOpen {}                                   -> {count, symbol, built, added}
//   reportsHolds {view, period}                      -> {holds}: whether the view's sales are read
//   reportsRead {view, period}                       -> reads them (a long call when they are not)
//   reportsView {view, period, sort, search}         -> the view's figures and rows
//   reportsInvoice {index}                           -> an Overview row's detail
//   reportsCustomer {key}                            -> a Ledger row's detail
//   reportsExport {file, format, period, generated}  -> {fileName, pdf | parts}, read from exportView
//   reportsClose {}                                  -> keeps the snapshot for the next opening
#include <memory>
#include <stdexcept>

#include "core/admin/sales_report_exports.h"
#include "core/admin/sales_reports.h"
#include "core/pos/store.h"
#include "core/wasm/arguments.h"
#include "core/wasm/operations.h"
#include "core/wasm/services.h"
#include "core/wasm/export_view.h"

namespace qv::wasm {
namespace {

namespace json = boost::json;
namespace reports = admin::reports;

reports::SnapshotCache& snapshots() {
  static reports::SnapshotCache cache;
  return cache;
}

const reports::SalesSnapshot& openedSnapshot() {
  const reports::SalesSnapshot* snapshot = snapshots().opened();
  if (!snapshot) throw std::logic_error("the reports are not open");
  return *snapshot;
}

reports::Period periodArg(const json::value& args) {
  return reports::periodFromKey(textArg(args, "period")).value_or(reports::Period::Week);
}

// The first instant of `period`; nothing (every sale) for none.
std::optional<int64_t> since(std::optional<reports::Period> period) {
  if (!period) return std::nullopt;
  return reports::periodBounds(*period, services().clock).start;
}

// The period a view of `args` shows; nothing for the ledger (every sale).
std::optional<reports::Period> viewPeriod(const json::value& args) {
  if (textArg(args, "view") == "ledger") return std::nullopt;
  return periodArg(args);
}

// The opened snapshot holding every sale of `period` (every sale at all when none is given):
// an opening may have read only the newest.
const reports::SalesSnapshot& snapshotFor(std::optional<reports::Period> period) {
  snapshots().cover(recordStore(), pos::keys::kTransactions, since(period));
  return openedSnapshot();
}

}  // namespace

QV_OPERATION(reportsPrepare) {
  if (const int64_t wait = backupQuietWaitMs(); wait > 0) return json::object{{"done", false}, {"waitMs", wait}};
  const std::string symbol = pos::PosStore(recordStore()).getAppSettings().currency_symbol;
  return json::object{{"done", snapshots().prepare(recordStore(), pos::keys::kTransactions, symbol, services().clock,
                                                   reports::SnapshotCache::kPrepareSales,
                                                   reports::SnapshotCache::kPrepareStepMs)}};
}

QV_OPERATION(reportsOpen) {
  const std::string symbol = pos::PosStore(recordStore()).getAppSettings().currency_symbol;
  const auto [snapshot, built, added] =
      snapshots().open(recordStore(), pos::keys::kTransactions, symbol, services().clock);
  return json::object{
      {"count", snapshot.sales.size()}, {"symbol", snapshot.symbol}, {"built", built}, {"added", added}};
}

QV_OPERATION(reportsHolds) {
  openedSnapshot();
  return json::object{{"holds", snapshots().covers(since(viewPeriod(args)))}};
}

QV_OPERATION(reportsRead) {
  snapshotFor(viewPeriod(args));
  return json::object{{"ok", true}};
}

QV_OPERATION(reportsClose) {
  snapshots().close();
  return json::object{{"ok", true}};
}

QV_OPERATION(reportsView) {
  const std::string view = textArg(args, "view");
  const std::string search = textArg(args, "search");
  if (view == "ledger") return reports::ledgerView(snapshotFor(std::nullopt), search);
  const reports::Period period = periodArg(args);
  if (view == "products") {
    const auto sort = reports::productSortFromKey(textArg(args, "sort")).value_or(reports::ProductSort::Revenue);
    return reports::productsView(snapshotFor(period), period, sort, search, services().clock);
  }
  return reports::overviewView(snapshotFor(period), period, search, services().clock);
}

QV_OPERATION(reportsInvoice) {
  const auto* o = args.if_object();
  const auto* index = o ? o->if_contains("index") : nullptr;
  const double at = index && index->is_number() ? index->to_number<double>() : -1;
  if (at < 0) return json::object{{"found", false}};
  return reports::invoiceDetail(openedSnapshot(), static_cast<size_t>(at));
}

QV_OPERATION(reportsCustomer) { return reports::customerDetail(snapshotFor(std::nullopt), textArg(args, "key")); }

QV_OPERATION(reportsExport) {
  reports::ExportRequest request;
  const std::string file = textArg(args, "file");
  request.file = file == "ledger"     ? reports::ReportFile::Ledger
                 : file == "products" ? reports::ReportFile::Products
                                      : reports::ReportFile::Billing;
  request.format = textArg(args, "format") == "xlsx" ? reports::FileFormat::Xlsx : reports::FileFormat::Pdf;
  request.period = periodArg(args);
  request.generated = textArg(args, "generated");
  const auto& snapshot =
      snapshotFor(request.file == reports::ReportFile::Ledger ? std::nullopt : std::optional(request.period));
  if (request.format == reports::FileFormat::Pdf) {
    return json::object{{"fileName", reports::exportFileName(request, services().clock)},
                        {"pdf", pdfPayload(reports::buildPdf(snapshot, request, services().clock))}};
  }
  auto out = reports::buildExport(snapshot, request, services().clock);
  auto parts = workbookPayload(out.at("sheets").as_array()).at("parts");
  out.erase("sheets");
  out["parts"] = std::move(parts);
  return out;
}

}  // namespace qv::wasm
