// Export, document and history operations the views call.
#include "core/export/export.h"
#include "core/export/pdf.h"
#include "core/pos/documents.h"
#include "core/pos/history.h"
#include "core/pos/moments.h"
#include "core/pos/store.h"
#include "core/wasm/operations.h"
#include "core/wasm/services.h"
#include "core/wasm/export_view.h"

#include <cstdint>
#include <memory>

namespace {

namespace json = boost::json;
using namespace qv;

// Never fails: a non-object args or an absent name yields the shared null, which the typed readers
// below turn into their own empty value. The reference is good only as long as args lives.
const json::value& field(const json::value& args, const char* name) {
  static const json::value none;
  const auto* object = args.if_object();
  const auto* found = object ? object->if_contains(name) : nullptr;
  return found ? *found : none;
}

// Returns a reference, not a copy, so large row lists and sheets pass through without being
// duplicated.
const json::array& arrayField(const json::value& args, const char* name) {
  static const json::array empty;
  const auto& value = field(args, name);
  return value.is_array() ? value.get_array() : empty;
}

// Only JSON strings are read; a number or null gives empty text.
std::string textField(const json::value& args, const char* name) {
  const auto& value = field(args, name);
  return value.is_string() ? std::string(value.get_string()) : std::string();
}

// Callers tell a refusal by ok being false; a printed document answers title and html with no ok
// member.
json::value refusal(std::string reason) { return json::object{{"ok", false}, {"reason", std::move(reason)}}; }

// The stamp comes from local time, so the date in the file name follows the user's calendar day
// rather than UTC.
std::string exportName(std::string_view prefix, std::string_view extension) {
  const auto& clock = wasm::services().clock;
  return std::string(prefix) + exporting::todayStamp(clock.toLocal(clock.nowMillis())) + std::string(extension);
}

// The document of a sale or a booking on one paper. Bookings are printed from their own
// lines and saved discount with today's tax settings, as a loaded cart would bill them.
json::value printDocument(const json::value& args) {
  // Settings are read at print time while the record comes from the caller. Printing an old sale
  // again therefore uses the receipt settings, logo and tax settings of today.
  pos::PosStore store(wasm::recordStore());
  const pos::ReceiptConfig config = store.getReceiptConfig();
  const pos::AppSettings app = store.getAppSettings();
  const pos::TaxSettings tax = store.getTaxSettings();
  const std::string logo = app.logo_url.value_or("");
  const std::string paper = textField(args, "paper");
  // Only the exact text "thermal" picks the roll layout. Any other paper, an empty one included,
  // goes to buildPageDocument, which receives the name as it was sent.
  const bool thermal = paper == "thermal";
  const std::string kind = textField(args, "kind");

  if (kind == "sale") {
    const pos::PosTransaction sale = pos::transactionFromJson(field(args, "record"));
    // Built for thermal paper too, because the thermal invoice takes its GST part from this
    // document. The pointer passed below refers into this local, or is null when the sale has no
    // such part.
    const pos::PageDocument document = pos::saleDocument(sale, tax, &config);
    return json::object{
        {"title", "Invoice \u2014 " + sale.invoice_number},
        {"html", thermal ? pos::buildThermalInvoice(sale, config, logo, document.gst ? &*document.gst : nullptr)
                         : pos::buildPageDocument(document, config, paper, logo)}};
  }
  if (kind == "booking") {
    const pos::Booking booking = pos::bookingFromJson(field(args, "record"));
    const auto& clock = wasm::services().clock;
    // Taken once, so that the printed date and time belong to the same instant and cannot fall on
    // either side of midnight.
    const auto now = clock.toLocal(clock.nowMillis());
    // The members are filled by position, so their order matters. The saved discount is already an
    // amount of money, hence "flat": a stored 50 takes 50 off, not 50 percent. With no saved
    // discount the text is that of 0.
    const pos::PageDocument document = pos::bookingDocument(
        {booking, booking.items, exporting::numberText(booking.discount_amount.value_or(0)), "flat",
         booking.discount_reason.value_or(""), "", pos::localDateText(now), pos::localTimeText(now)},
        tax, app);
    return json::object{
        {"title", "Booking Receipt \u2014 " + document.doc_number},
        {"html", thermal ? pos::buildThermalBookingReceipt(document, config, logo)
                         : pos::buildPageDocument(document, config, paper, logo)}};
  }
  return refusal("Unknown document kind: " + kind);
}

}  // namespace

// Takes the value in whatever JSON type it was sent, since field() does not narrow it to text.
QV_OPERATION(csvCell) { return json::object{{"text", exporting::csvCell(field(args, "value"))}}; }

QV_OPERATION(csvText) { return json::object{{"text", exporting::csvText(arrayField(args, "rows"))}}; }

QV_OPERATION(xlsxWorkbook) { return wasm::workbookPayload(arrayField(args, "sheets")); }

QV_OPERATION(pdfSafeText) { return json::object{{"text", exporting::pdfSafeText(textField(args, "text"))}}; }

QV_OPERATION(documentPapers) {
  json::array papers;
  for (const auto& p : pos::kPaperFormats) {
    papers.push_back(json::object{{"id", p.id}, {"label", p.label}, {"widthMm", p.widthMm}, {"heightMm", p.heightMm}});
  }
  return json::object{{"papers", std::move(papers)}};
}

QV_OPERATION(printDocument) { return printDocument(args); }

namespace {

// A fraction is cut off, so 20.7 reads as 20; a missing or non-numeric member gives the fallback.
size_t sizeField(const json::value& args, const char* name, size_t fallback) {
  const auto& value = field(args, name);
  return value.is_number() ? static_cast<size_t>(value.to_number<double>()) : fallback;
}
}  // namespace

// History reads the sales a page at a time and its sums from the summary kept beside them, so
// that opening it at a year of sales does not read the year.
QV_OPERATION(historyView) {
  auto& store = wasm::recordStore();
  const auto summary = store.readSummary(pos::keys::kTransactions);
  if (!summary) return pos::historyView(json::array(), 0, wasm::services().clock);  // unreadable: none
  // With no limit sent, SIZE_MAX asks for the whole list as one page. If the page cannot be read,
  // the list is empty but the sums still come from the summary.
  const json::array firstPage =
      store.readPage(pos::keys::kTransactions, 0, sizeField(args, "limit", SIZE_MAX)).value_or(json::array());
  // The first argument is the count of all stored sales, not the size of this page, so the view
  // can know of sales beyond the first page.
  return pos::historyView(store.countElements(pos::keys::kTransactions), firstPage, *summary,
                          wasm::services().clock);
}

QV_OPERATION(historyCards) {
  const size_t offset = sizeField(args, "offset", 0), limit = sizeField(args, "limit", SIZE_MAX);
  const json::array page = wasm::recordStore().readPage(pos::keys::kTransactions, offset, limit).value_or(json::array());
  // The page already starts at the offset, so the range given is 0 to page.size(). With offset 50
  // and limit 50, element 0 of the page is sale 50; passing the offset again would skip past the
  // cards asked for.
  return json::object{{"cards", pos::historyCards(page, 0, page.size(), wasm::services().clock)}};
}

QV_OPERATION(saleDetail) {
  const std::string id = textField(args, "id");
  // The sale is usually among the newest: pages from the front, each twice the last.
  size_t offset = 0;
  // The offset moves on by the old limit before the limit doubles: 64 sales from 0, then 128 from
  // 64, then 256 from 192. Swapping the two steps would leave gaps between pages.
  for (size_t limit = 64;; offset += limit, limit *= 2) {
    const auto page = wasm::recordStore().readPage(pos::keys::kTransactions, offset, limit);
    if (!page) break;
    for (const auto& stored : *page) {
      const auto* object = stored.if_object();
      const auto* storedId = object ? object->if_contains("id") : nullptr;
      // Ids are compared on the raw JSON, and only the matching record is parsed. Records without
      // a string id are passed over.
      if (storedId && storedId->is_string() && storedId->get_string() == id) {
        const pos::PosTransaction sale = pos::transactionFromJson(stored);
        // The stored record goes out untouched beside the view, so members that
        // transactionFromJson does not read are kept.
        return json::object{{"view", pos::saleDetailView(sale, wasm::services().clock)}, {"sale", stored}};
      }
    }
    // A page shorter than asked for is the last one. A list of exactly 64 sales needs one more
    // read, which finds nothing and ends the search.
    if (page->size() < limit) break;
  }
  // Not found keeps the same two members, both null, so the caller can test either one.
  return json::object{{"view", nullptr}, {"sale", nullptr}};
}

QV_OPERATION(bookingsView) {
  pos::PosStore store(wasm::recordStore());
  // Read once, so that the view and the records attached below describe the same list.
  const auto bookings = store.getBookings();
  json::object view = pos::bookingsView(bookings, store.getAppSettings().currency_symbol, wasm::services().clock);
  json::array records;
  for (const auto& b : bookings) records.push_back(pos::toJson(b));
  view["bookings"] = std::move(records);
  return view;
}

QV_OPERATION(deleteListedBooking) {
  pos::PosStore(wasm::recordStore()).deleteBooking(textField(args, "id"));
  return json::object{{"ok", true}};
}

QV_OPERATION(transactionsCsv) {
  pos::PosStore store(wasm::recordStore());
  // Answers rows, not finished text; the csvText operation turns such rows into the file's
  // content.
  return json::object{{"fileName", exportName("pos-transactions-", ".csv")},
                      {"rows", pos::transactionsCsvRows(store.getTransactions())}};
}

QV_OPERATION(transactionsXlsx) {
  pos::PosStore store(wasm::recordStore());
  // These sheets are the input that the xlsxWorkbook operation takes.
  return json::object{{"fileName", exportName("pos-transactions-", ".xlsx")},
                      {"sheets", pos::transactionsWorkbook(store.getTransactions())}};
}

QV_OPERATION(bookingsCsv) {
  pos::PosStore store(wasm::recordStore());
  return json::object{{"fileName", exportName("pos-bookings-", ".csv")},
                      {"rows", pos::bookingsCsvRows(store.getBookings(), wasm::services().clock)}};
}
