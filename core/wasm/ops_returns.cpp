// Facade operations of returns and the day close: the return dialog's lines, recording a
// return, a sale's credit notes and their prints; the X view, the cash count, the Z close and
// the past closes with their prints.
#include <algorithm>
#include <cstdio>

#include "core/accounting/store.h"
#include "core/pos/day_close.h"
#include "core/pos/documents.h"
#include "core/pos/returns.h"
#include "core/pos/store.h"
#include "core/wasm/arguments.h"
#include "core/wasm/operations.h"
#include "core/wasm/services.h"

namespace qv::wasm {
namespace {
namespace json = boost::json;

// The stores and the two services built on them. Members are initialised in the order they are
// declared, so `pos` and `book` must stay above `returns` and `days`, which are constructed from
// them.
struct ReturnsRoom {
  pos::PosStore pos{recordStore()};
  accounting::AccountingStore book{recordStore()};
  pos::Returns returns{pos, book};
  pos::DayClose days{pos, book};
};

// One room for all operations here, built on first use and kept until the program ends.
ReturnsRoom& room() {
  static ReturnsRoom r;
  return r;
}

// The short form of a credit note for a list. The stamp keeps the first five characters of the
// time, so "14:05:33" shows as "14:05". The total uses the currency symbol kept in the note, not
// the one in today's settings. The quantity adds up all lines, so 2 and 0.5 show as 2.5 before
// formatting.
json::object noteCard(const pos::CreditNote& note) {
  return {{"id", note.id},
          {"number", note.number},
          {"stamp", note.date + " " + note.time.substr(0, 5)},
          {"mode", note.refund_mode},
          {"total", pos::formatAmount(note.total, note.currency_symbol)},
          {"quantity", [&] {
             double q = 0;
             for (const auto& line : note.items) q += line.item.quantity;
             return pos::formatQuantity(q);
           }()}};
}

// Read from the settings on each call, so a changed symbol shows in the next answer.
std::string symbol() { return room().pos.getAppSettings().currency_symbol; }

// Day amounts are whole paise; the cast comes before the division so the paise survive: 12345
// becomes 123.45, where integer division would give 123.
std::string money(int64_t paise) { return pos::formatAmount(static_cast<double>(paise) / 100, symbol()); }

// The float and the total stay text as typed, so that pos can read them and give the reason when
// it refuses one.
pos::CashCount countArg(const json::value& args) {
  pos::CashCount count;
  count.opening_float = textArg(args, "openingFloat");
  count.counted_total = textArg(args, "countedTotal");
  const json::value& notes = arg(args, "denominations");
  if (notes.is_array()) {
    for (const auto& n : notes.get_array()) {
      if (!n.is_object()) continue;
      const json::value* note = n.get_object().if_contains("note");
      const json::value* typed = n.get_object().if_contains("count");
      // An entry needs a numeric `note` and a text `count`; others are skipped without an error.
      // {note: 500, count: "3"} is kept as (500, "3"), while a count sent as the number 3 is left
      // out.
      if (note == nullptr || !note->is_number() || typed == nullptr || !typed->is_string()) continue;
      count.denominations.emplace_back(static_cast<int>(note->to_number<double>()), std::string(typed->get_string()));
    }
  }
  return count;
}

// Turns a report into labelled rows in the order they are shown. The amounts are taken as the
// report gives them and none is computed here. Expected cash is repeated under `expected` so that
// a caller need not search the rows by label.
json::object dayFigures(const pos::DayReport& r) {
  json::array figures;
  const auto add = [&figures](std::string label, std::string value, bool strong = false) {
    json::object f{{"label", std::move(label)}, {"value", std::move(value)}};
    // Written just for rows that are strong, so a reader must take a missing key as false.
    if (strong) f["strong"] = true;
    figures.push_back(std::move(f));
  };
  add("Sales", std::to_string(r.sales));
  add("Opening float", money(r.opening_float));
  add("Cash taken", money(r.cash_taken));
  add("UPI taken", money(r.upi_taken));
  add("Pay-later billed", money(r.pay_later_billed));
  add("Refunds (Cash)", money(r.refunds_cash));
  add("Refunds (UPI)", money(r.refunds_upi));
  add("Refunds (Adjust against due)", money(r.refunds_due));
  add("Expected cash", money(r.expected_cash), true);
  return {{"figures", std::move(figures)}, {"expected", money(r.expected_cash)}, {"date", r.date}, {"from", r.from}};
}

}  // namespace

// These are the values the screen can send back as `note` in the denominations that countArg
// reads.
QV_OPERATION(dayCloseDenominations) {
  json::array notes;
  for (int note : pos::kDenominations) notes.emplace_back(note);
  return json::object{{"notes", std::move(notes)}};
}

// The X view: the day so far, with the float as typed; `closed` when today has its Z close.
QV_OPERATION(dayCloseView) {
  auto& r = room();
  json::object view = dayFigures(r.days.report(textArg(args, "openingFloat")));
  const auto& clock = services().clock;
  const auto local = clock.toLocal(clock.nowMillis());
  // Builds the number today's close would carry, to compare with the stored ones: year 2025, month
  // 3, day 5 give "Z-20250305". The format must stay equal to the one the stored closes use, or
  // `closed` would never be true.
  char number[16];
  std::snprintf(number, sizeof number, "Z-%04d%02d%02d", local.year, local.month, local.day);
  const auto closes = r.days.getCloses();
  // Compares the front close alone, so this relies on getCloses() putting the latest first. The
  // empty test must come before front(), which is undefined on an empty list.
  view["closed"] = !closes.empty() && closes.front().number == number;
  // The saved float, given beside figures that were worked out with the typed one, so the two can
  // differ.
  view["storedFloat"] = r.days.storedOpeningFloat();
  return view;
}

// Keeps the float put in the drawer for this report (entered when the day starts).
QV_OPERATION(setOpeningFloat) {
  // An empty reason means the float was accepted; any text is the refusal to show.
  const std::string reason = room().days.setOpeningFloat(textArg(args, "openingFloat"));
  if (!reason.empty()) return json::object{{"ok", false}, {"reason", reason}};
  return json::object{{"ok", true}};
}

// The counted cash and its difference from the expected, as the cashier types the count.
QV_OPERATION(dayCloseCount) {
  const pos::CashCount count = countArg(args);
  // The count is checked before the report is made, so a count that cannot be read answers with
  // its reason and no figures.
  const pos::CountResult counted = pos::countCash(count);
  if (!counted.ok) return json::object{{"ok", false}, {"reason", counted.reason}};
  const pos::DayReport report = room().days.report(count.opening_float);
  // Counted minus expected, in paise: 95000 counted against 100000 expected gives -5000. The sign
  // goes into `tone` ("short") and the amount is shown without it, as 50.00; an exact match is
  // "even".
  const int64_t difference = counted.paise - report.expected_cash;
  return json::object{{"ok", true},
                      {"counted", money(counted.paise)},
                      {"difference", money(difference < 0 ? -difference : difference)},
                      {"tone", difference < 0 ? "short" : difference > 0 ? "over" : "even"}};
}

QV_OPERATION(closeDay) {
  // Reads the arguments through countArg just as dayCloseCount does, so the count previewed and
  // the count closed are taken the same way. The record is dereferenced after the ok test, since a
  // refusal answers with a reason instead.
  const pos::CloseResult result = room().days.closeDay(countArg(args));
  if (!result.ok) return json::object{{"ok", false}, {"reason", result.reason}};
  return json::object{{"ok", true}, {"close", pos::toJson(*result.record)}};
}

QV_OPERATION(pastDayCloses) {
  json::array closes;
  for (const auto& c : room().days.getCloses()) {
    closes.push_back(json::object{{"id", c.id},
                                  {"number", c.number},
                                  {"date", c.report.date},
                                  {"counted", money(c.counted_cash)},
                                  {"difference", std::string(c.difference < 0 ? "Short " : c.difference > 0 ? "Over " : "") +
                                                     money(c.difference < 0 ? -c.difference : c.difference)}});
  }
  return json::object{{"closes", std::move(closes)}};
}

// A stored Z close (by `closeId`), or the X view of now when there is none, on one paper.
QV_OPERATION(printDayReport) {
  auto& r = room();
  const std::string paper = textArg(args, "paper");
  const pos::ReceiptConfig config = r.pos.getReceiptConfig();
  const std::string id = textArg(args, "closeId");
  // A given id that matches no close is refused and does not fall through to the X view, so a
  // report of now is never printed in place of a stored one.
  if (!id.empty()) {
    for (const auto& c : r.days.getCloses()) {
      if (c.id != id) continue;
      return json::object{{"title", "Z Report \u2014 " + c.number},
                          {"html", pos::buildDayReportDocument(c.report, &c, config, symbol(), paper)}};
    }
    return json::object{{"ok", false}, {"reason", "The day close was not found."}};
  }
  // The typed float matters for the X view alone; a stored close prints from its own report.
  const pos::DayReport report = r.days.report(textArg(args, "openingFloat"));
  return json::object{{"title", "X Report \u2014 " + report.date},
                      {"html", pos::buildDayReportDocument(report, nullptr, config, symbol(), paper)}};
}

// The lines of a sale with what each can still take back, and the refund modes it allows.
QV_OPERATION(returnDialog) {
  auto& r = room();
  const std::string id = textArg(args, "saleId");
  const auto sale = r.pos.findTransaction(id);
  const auto lines = r.returns.returnableLines(id);
  // Both lookups must succeed before either is dereferenced below.
  if (!sale || !lines) return json::object{{"ok", false}, {"reason", "The sale was not found."}};
  json::array rows;
  for (const auto& line : *lines) {
    // `line` identifies the sale line, and recordReturn expects a `line` in each of its
    // quantities. Quantities go out both as numbers, for limits and sums, and as formatted text
    // for display. The rate uses the sale's own currency symbol.
    rows.push_back(json::object{{"line", line.sale_line},
                                {"icon", line.item.icon},
                                {"name", line.item.name},
                                {"sku", line.item.sku},
                                {"rate", pos::formatAmount(line.item.price, sale->currency_symbol)},
                                {"sold", line.sold},
                                {"returned", line.returned},
                                {"returnable", line.returnable},
                                {"soldText", pos::formatQuantity(line.sold)},
                                {"returnableText", pos::formatQuantity(line.returnable)}});
  }
  json::array modes;
  for (const auto& mode : r.returns.refundModes(*sale)) modes.emplace_back(mode);
  return json::object{{"ok", true}, {"invoice", sale->invoice_number}, {"lines", std::move(rows)},
                      {"modes", std::move(modes)}};
}

// Records a return; quantities are [{line, quantity}] with the quantity as typed (text or
// number). A refusal says why and stores nothing.
QV_OPERATION(recordReturn) {
  pos::ReturnRequest request;
  request.sale_id = textArg(args, "saleId");
  request.refund_mode = textArg(args, "mode");
  request.reason = textArg(args, "reason");
  const json::value& quantities = arg(args, "quantities");
  if (quantities.is_array()) {
    for (const auto& q : quantities.get_array()) {
      if (!q.is_object()) continue;
      const json::object& o = q.get_object();
      const json::value* line = o.if_contains("line");
      const json::value* amount = o.if_contains("quantity");
      // Entries without a numeric line or without a quantity are skipped, not refused.
      if (line == nullptr || !line->is_number() || amount == nullptr) continue;
      double value = 0;
      if (amount->is_string()) {
        const std::string typed(amount->get_string());
        // A blank field means nothing is returned from that line, so it must be skipped before
        // readDecimal; otherwise every untouched row would become -1.
        if (typed.find_first_not_of(" \t") == std::string::npos) continue;  // left empty
        const auto read = pos::readDecimal(typed);
        // -1 marks text that is no number and is passed on so recordReturn can refuse it; dropping
        // the entry would record a return without that line. So "2" gives 2, "  " is skipped and
        // "abc" gives -1.
        value = read ? *read : -1;  // not a number: refused as such
      } else {
        value = pos::numberOf(amount).value_or(-1);
      }
      // Entries are passed on in the order given, and two for the same line are not merged here.
      request.quantities.emplace_back(static_cast<int>(line->to_number<double>()), value);
    }
  }
  const pos::ReturnResult result = room().returns.recordReturn(request);
  if (!result.ok) return json::object{{"ok", false}, {"reason", result.reason}};
  return json::object{{"ok", true}, {"note", pos::toJson(*result.note)}};
}

// The credit notes of one sale, oldest first, as the sale detail lists them.
QV_OPERATION(saleCreditNotes) {
  auto notes = room().returns.creditNotesFor(textArg(args, "saleId"));
  json::array cards;
  // Walked backwards because creditNotesFor lists the newest first.
  for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
    json::object card = noteCard(*it);
    // The whole note travels with its card, so that the caller can hand it back as `record` to
    // printCreditNote.
    card["record"] = pos::toJson(*it);
    cards.push_back(std::move(card));
  }
  return json::object{{"notes", std::move(cards)}};
}

// The ids of the sales that have goods returned, for the history's mark.
QV_OPERATION(returnedSaleIds) {
  json::array ids;
  for (const json::value& v : room().pos.listJson(pos::keys::kCreditNotes)) {
    const json::object* o = v.if_object();
    const json::value* id = o != nullptr ? o->if_contains("sale_id") : nullptr;
    // A sale with several credit notes is listed once, at its first appearance. Entries that are
    // no object or have no text `sale_id` are passed over.
    if (id != nullptr && id->is_string() &&
        std::find(ids.begin(), ids.end(), *id) == ids.end()) {
      ids.push_back(*id);
    }
  }
  return json::object{{"ids", std::move(ids)}};
}

// A credit note on one paper: the roll, A5 or A4.
QV_OPERATION(printCreditNote) {
  auto& r = room();
  // The note is taken from the arguments and not looked up in the store. The receipt settings,
  // logo and tax settings are today's, so a reprint can differ from the first print if they have
  // changed.
  const pos::CreditNote note = pos::creditNoteFromJson(arg(args, "record"));
  const pos::ReceiptConfig config = r.pos.getReceiptConfig();
  const std::string logo = r.pos.getAppSettings().logo_url.value_or("");
  const std::string paper = textArg(args, "paper");
  const pos::PageDocument document = pos::creditNoteDocument(note, r.pos.getTaxSettings());
  // Just "thermal" selects the roll; any other paper goes to the page builder, which receives the
  // paper name to choose the size.
  return json::object{
      {"title", "Credit Note \u2014 " + note.number},
      {"html", paper == "thermal" ? pos::buildThermalCreditNote(document, config, logo)
                                  : pos::buildPageDocument(document, config, paper, logo)}};
}

}  // namespace qv::wasm
