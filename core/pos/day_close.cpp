/*
 * Works out what the cash drawer should hold since the last close, compares that with the counted
 * cash and records the result; it also builds the printable report. report() adds up the sales and
 * credit notes of the period, and closeDay() checks the input, takes that report and stores the
 * close with a journal for the difference in one batch. Stored closes run newest first, and the
 * first one fixes where the next period starts and whether a saved opening float still applies.
 * Amounts are whole paise in the calculations and rupees in JSON, the book and the printed text.
 */
#include "core/pos/day_close.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "core/accounting/chart.h"
#include "core/accounting/posting.h"
#include "core/platform/calendar.h"
#include "core/pos/bill.h"
#include "core/pos/documents.h"
#include "core/pos/moments.h"
#include "core/pos/returns.h"
#include "core/pos/rounding.h"

namespace qv::pos {
namespace json = boost::json;

namespace {

// Rounds to the nearest paisa and does not truncate, because a product of doubles can fall just
// short: 1.15 * 100 is slightly under 115 and would be cut to 114.
int64_t toPaise(double amount) { return std::llround(roundMoney(amount) * 100); }
double rupees(int64_t paise) { return static_cast<double>(paise) / 100; }

// A missing member and one that is not a string both read as empty, so damaged records do not
// throw here.
std::string text(const json::object& o, const char* name) {
  const json::value* v = o.if_contains(name);
  return v != nullptr && v->is_string() ? std::string(v->get_string()) : std::string();
}
// A missing member or one without a number counts as 0.
int64_t paiseOf(const json::object& o, const char* name) {
  const json::value* v = o.if_contains(name);
  return v != nullptr ? toPaise(numberOf(v).value_or(0)) : 0;
}

bool blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// A typed amount in paise; nothing when it is not a number of 0 or more.
std::optional<int64_t> typedAmount(std::string_view typed) {
  const auto value = readDecimal(typed);
  // NaN needs its own test, as it is not less than 0, and neither NaN nor infinity can be rounded
  // to an integer.
  if (!value || !std::isfinite(*value) || *value < 0) return std::nullopt;
  return toPaise(*value);
}

const std::string kCloseNotStored =
    "The day was not closed: storage is full or unavailable. Nothing was changed.";

// Gives a date such as 20260115, the base of the close number. The buffer holds the 8 digits and
// the terminator, with room to spare.
std::string stamp(const platform::LocalDateTime& d) {
  char s[12];
  std::snprintf(s, sizeof s, "%04d%02d%02d", d.year, d.month, d.day);
  return s;
}

// Journal of the difference between counted and expected cash on the Cash Over / Short
// ledger (created in Indirect Expenses on first use). Nothing for no difference.
accounting::Result postDifference(accounting::AccountingStore& book, const DayCloseRecord& close,
                                  const std::string& date) {
  const auto& L = accounting::DEFAULT_LEDGER_IDS;
  std::string ledgerId;
  // The ledger is found by its name alone, so one that has been renamed is not found and a new one
  // is created. If several share the name, the last is used.
  for (const auto& ledger : book.getLedgers()) {
    if (ledger.name == kCashOverShortLedger) ledgerId = ledger.id;
  }
  if (ledgerId.empty()) {
    accounting::Ledger fields;
    fields.name = std::string(kCashOverShortLedger);
    fields.group_id = std::string(accounting::DEFAULT_GROUP_IDS.indirect_expenses);
    accounting::Ledger created;
    const auto made = book.createLedger(std::move(fields), &created);
    if (!made.ok) return made;
    ledgerId = created.id;
  }
  // The amount is positive either way and the sides carry the sign. With 1000 expected and 950
  // counted, 50 is debited to Cash Over / Short and credited to cash; with 1050 counted, the sides
  // change places.
  const double amount = rupees(close.difference < 0 ? -close.difference : close.difference);
  const bool shortOfCash = close.difference < 0;
  accounting::Voucher voucher;
  voucher.type = "journal";
  voucher.number = close.number;
  voucher.date = date;
  voucher.narration = std::string(shortOfCash ? "Cash short" : "Cash over") + " at day close " + close.number;
  voucher.entries = {
      {shortOfCash ? ledgerId : std::string(L.cash), amount, std::string(accounting::DEBIT), {}},
      {shortOfCash ? std::string(L.cash) : ledgerId, amount, std::string(accounting::CREDIT), {}},
  };
  voucher.source = std::string(accounting::SOURCE_POS);
  // The reference is built from the close's id, so it ties the journal to this one close when
  // vouchers are replaced by source.
  voucher.source_ref = "dayclose:" + close.id;
  if (!accounting::validateEntries(voucher.entries).ok) return accounting::Result::success();
  book.replaceVouchersBySource(accounting::SOURCE_POS, {*voucher.source_ref}, {std::move(voucher)});
  return accounting::Result::success();
}

}  // namespace

json::object toJson(const DayReport& r) {
  return {{"from", r.from},
          {"to", r.to},
          {"date", r.date},
          {"sales", r.sales},
          {"opening_float", rupees(r.opening_float)},
          {"cash_taken", rupees(r.cash_taken)},
          {"upi_taken", rupees(r.upi_taken)},
          {"pay_later_billed", rupees(r.pay_later_billed)},
          {"refunds", json::object{{"cash", rupees(r.refunds_cash)},
                                   {"upi", rupees(r.refunds_upi)},
                                   {"due", rupees(r.refunds_due)}}},
          {"expected_cash", rupees(r.expected_cash)}};
}

// The report's members are written at the top level beside the close's own, so dayCloseFromJson()
// reads both from one object.
json::object toJson(const DayCloseRecord& c) {
  json::object o{{"id", c.id}, {"number", c.number}};
  for (auto& member : toJson(c.report)) o[member.key()] = std::move(member.value());
  // Repeats the end of the period under the name that lastClosedAt() reads to start the next one.
  o["closed_at"] = c.report.to;
  o["counted_cash"] = rupees(c.counted_cash);
  // Written only for a count by notes and coins. A close from a typed total has no such member,
  // and it stays unset on loading.
  if (c.denominations) {
    json::object counts;
    for (const auto& [note, count] : *c.denominations) counts[std::to_string(note)] = count;
    o["denominations"] = std::move(counts);
  }
  o["difference"] = rupees(c.difference);
  if (!c.voucher_number.empty()) o["voucher_number"] = c.voucher_number;
  return o;
}

// Accepts any JSON: a value that is not an object gives an empty record, and missing amounts
// become 0.
DayCloseRecord dayCloseFromJson(const json::value& v) {
  DayCloseRecord c;
  const json::object* o = v.if_object();
  if (o == nullptr) return c;
  c.id = text(*o, "id");
  c.number = text(*o, "number");
  DayReport& r = c.report;
  r.from = text(*o, "from");
  r.to = text(*o, "to");
  r.date = text(*o, "date");
  if (const json::value* n = o->if_contains("sales")) r.sales = static_cast<int>(numberOf(n).value_or(0));
  r.opening_float = paiseOf(*o, "opening_float");
  r.cash_taken = paiseOf(*o, "cash_taken");
  r.upi_taken = paiseOf(*o, "upi_taken");
  r.pay_later_billed = paiseOf(*o, "pay_later_billed");
  if (const json::value* refunds = o->if_contains("refunds"); refunds && refunds->is_object()) {
    r.refunds_cash = paiseOf(refunds->get_object(), "cash");
    r.refunds_upi = paiseOf(refunds->get_object(), "upi");
    r.refunds_due = paiseOf(refunds->get_object(), "due");
  }
  r.expected_cash = paiseOf(*o, "expected_cash");
  c.counted_cash = paiseOf(*o, "counted_cash");
  if (const json::value* d = o->if_contains("denominations"); d && d->is_object()) {
    std::vector<std::pair<int, int64_t>> counts;
    // Goes by the known denominations and not by the stored members, so the counts come back in
    // that list's order and an unknown note is left out.
    for (int note : kDenominations) {
      if (const json::value* n = d->get_object().if_contains(std::to_string(note))) {
        counts.emplace_back(note, static_cast<int64_t>(numberOf(n).value_or(0)));
      }
    }
    c.denominations = std::move(counts);
  }
  c.difference = paiseOf(*o, "difference");
  c.voucher_number = text(*o, "voucher_number");
  return c;
}

// Counts by notes and coins win over a typed total, which is not even read once one count is
// filled in. Two notes of 500 and three of 10 give (1000 + 30) * 100 = 103000 paise. The first bad
// entry ends the count with a reason.
CountResult countCash(const CashCount& count) {
  CountResult result;
  bool anyCount = false;
  for (const auto& [note, typed] : count.denominations) {
    if (blank(typed)) continue;
    if (std::find(kDenominations.begin(), kDenominations.end(), note) == kDenominations.end()) {
      result.reason = "There is no note or coin of " + std::to_string(note) + ".";
      return result;
    }
    const auto value = readDecimal(typed);
    // Pieces must be whole, so 2.5 is refused here although it would do as an amount.
    if (!value || !std::isfinite(*value) || *value < 0 || std::floor(*value) != *value) {
      result.reason = "Count each note and coin as a whole number of 0 or more.";
      return result;
    }
    // A typed 0 counts as an entry too, so a drawer can be counted as empty by denomination.
    anyCount = true;
    const auto pieces = static_cast<int64_t>(*value);
    result.counts.emplace_back(note, pieces);
    result.paise += pieces * note * 100;
  }
  if (anyCount) {
    result.ok = true;
    result.byDenomination = true;
    return result;
  }
  if (blank(count.counted_total)) {
    result.reason = "Enter the counted cash, as a total or by notes and coins.";
    return result;
  }
  const auto total = typedAmount(count.counted_total);
  if (!total) {
    result.reason = "The counted cash must be an amount of 0 or more.";
    return result;
  }
  result.ok = true;
  result.paise = *total;
  return result;
}

// Only reads, so it can be called at any time during the day; closeDay() uses the same figures.
DayReport DayClose::report(std::string_view openingFloat) {
  auto& clock = pos_.services().clock;
  // The clock is read once, so the end of the period and the printed date belong to the same
  // moment.
  const int64_t moment = clock.nowMillis();
  DayReport r;
  r.to = platform::isoTimestamp(moment);
  r.date = localDateText(clock.toLocal(moment));
  r.from = lastClosedAt();
  // A typed float comes before the stored one. An invalid one would count as 0 here, which is why
  // closeDay() refuses it before calling.
  r.opening_float = blank(openingFloat) ? typedAmount(storedOpeningFloat()).value_or(0)
                                        : typedAmount(openingFloat).value_or(0);

  // ISO timestamps of one form sort as text in order of time. The start is excluded and the end
  // included, so a sale at the very moment of a close is not counted again in the next period.
  // Before the first close r.from is empty and any timestamp lies after it.
  const auto inPeriod = [&r](const std::string& at) { return at > r.from && at <= r.to; };
  // Read in place: only the payment fields of the sales in the period count.
  const auto sales = pos_.records().readJson(keys::kTransactions);
  if (sales && sales->is_array()) {
    for (const json::value& v : sales->get_array()) {
      const json::object* sale = v.if_object();
      if (sale == nullptr || !inPeriod(text(*sale, "created_at"))) continue;
      ++r.sales;
      const json::value* payLaterFlag = sale->if_contains("pay_later");
      const std::string mode = text(*sale, "payment_mode");
      // Either the flag or the mode marks a sale as pay later.
      const bool payLater = (payLaterFlag != nullptr && payLaterFlag->is_bool() && payLaterFlag->get_bool()) ||
                            mode == "Pay Later";
      // As the book keeps it: change handed back is not kept, only the total counts as received.
      const int64_t total = paiseOf(*sale, "total");
      // For a total of 196, a received 500 counts as 196 because 304 went back as change. A
      // received 96 counts as 96, and the other 100 goes to pay-later billed.
      const int64_t received = payLater ? 0 : std::min(paiseOf(*sale, "received"), total);
      // Whatever is not Cash and not pay later is added to UPI.
      if (mode == "Cash" && !payLater) r.cash_taken += received;
      else if (!payLater) r.upi_taken += received;
      r.pay_later_billed += total - received;
    }
  }
  // Refunds belong to the period in which the credit note was made, whenever the sale was. A mode
  // that is neither cash nor UPI counts against the due.
  for (const json::value& v : pos_.listJson(keys::kCreditNotes)) {
    const CreditNote note = creditNoteFromJson(v);
    if (!inPeriod(note.created_at)) continue;
    const int64_t amount = toPaise(note.total);
    if (note.refund_mode == kRefundCash) r.refunds_cash += amount;
    else if (note.refund_mode == kRefundUpi) r.refunds_upi += amount;
    else r.refunds_due += amount;
  }
  // Only cash moves the drawer: a float of 500 with 196 taken and 50 refunded in cash gives 646.
  // UPI and dues are reported but left out.
  r.expected_cash = r.opening_float + r.cash_taken - r.refunds_cash;
  return r;
}

// closeDay() adds each close at the front, so the first entry is the latest. With no close yet the
// result is empty, and the period reaches back to the first sale.
std::string DayClose::lastClosedAt() {
  const auto closes = pos_.records().readJson(keys::kDayCloses);
  if (!closes || !closes->is_array() || closes->get_array().empty()) return {};
  const json::object* last = closes->get_array().front().if_object();
  return last != nullptr ? text(*last, "closed_at") : std::string();
}

// The float holds only for the period it was entered in. It was saved with the time of the close
// before it, so the next close makes the two differ and the old float lapses without being
// deleted.
std::string DayClose::storedOpeningFloat() {
  const auto stored = pos_.records().readJson(keys::kOpeningFloat);
  if (!stored || !stored->is_object() || text(stored->get_object(), "after") != lastClosedAt()) return {};
  return twoDecimals(rupees(paiseOf(stored->get_object(), "amount")));
}

// Returns an empty string on success and the message to show otherwise. A blank entry removes the
// stored float.
std::string DayClose::setOpeningFloat(std::string_view typed) {
  if (blank(typed)) {
    pos_.records().removeRecord(keys::kOpeningFloat);
    return {};
  }
  const auto amount = typedAmount(typed);
  if (!amount) return "The opening float must be an amount of 0 or more.";
  json::object record{{"after", lastClosedAt()}, {"amount", rupees(*amount)}};
  if (!pos_.records().writeJson(keys::kOpeningFloat, std::move(record))) {
    return "The float was not saved: storage is full or unavailable.";
  }
  return {};
}

std::vector<DayCloseRecord> DayClose::getCloses() {
  std::vector<DayCloseRecord> closes;
  for (const json::value& v : pos_.listJson(keys::kDayCloses)) closes.push_back(dayCloseFromJson(v));
  return closes;
}

// The input is checked in full before anything is written, and a refusal carries its reason.
CloseResult DayClose::closeDay(const CashCount& count) {
  CloseResult result;
  if (!blank(count.opening_float) && !typedAmount(count.opening_float)) {
    result.reason = "The opening float must be an amount of 0 or more.";
    return result;
  }
  const CountResult counted = countCash(count);
  if (!counted.ok) {
    result.reason = counted.reason;
    return result;
  }
  auto& clock = pos_.services().clock;
  const auto local = clock.toLocal(clock.nowMillis());
  const std::string number = "Z-" + stamp(local);
  // The number comes from the local date, so a second close on the same day is found by its number
  // and refused.
  for (const DayCloseRecord& earlier : getCloses()) {
    if (earlier.number == number) {
      result.reason = "The day " + localDateText(local) + " is already closed.";
      return result;
    }
  }

  DayCloseRecord close;
  close.id = pos_.newId();
  close.number = number;
  close.report = report(count.opening_float);
  close.counted_cash = counted.paise;
  if (counted.byDenomination) close.denominations = counted.counts;
  close.difference = close.counted_cash - close.report.expected_cash;
  // Set before the close is turned into JSON below, so that the stored record names its journal.
  if (close.difference != 0) close.voucher_number = number;

  // The close and its journal: both stored or neither.
  storage::WriteBatch batch(pos_.records());
  try {
    if (!pos_.records().prependJson(keys::kDayCloses, {json::value(toJson(close))})) {
      result.reason = kCloseNotStored;
      return result;
    }
    if (close.difference != 0) {
      (void)book_.seedDefaultsIfNeeded();
      // The book wants the year first: 20260115 is cut into 2026-01-15, unlike the day-first date
      // on the report.
      const std::string date = std::to_string(local.year) + "-" + stamp(local).substr(4, 2) + "-" +
                               stamp(local).substr(6, 2);
      if (!postDifference(book_, close, date).ok) {
        result.reason = kCloseNotStored;
        return result;
      }
    }
  } catch (const std::exception& e) {
    pos_.services().log.write(platform::LogLevel::Error, std::string("Day close failed: ") + e.what());
    result.reason = kCloseNotStored;
    return result;
  }
  // Success is reported only after the commit; each earlier return leaves the batch without one.
  if (!batch.commit().ok) {
    result.reason = kCloseNotStored;
    return result;
  }
  result.ok = true;
  result.record = std::move(close);
  return result;
}

// ---- the printed report ----

namespace {

// Escapes both cells, so callers pass plain text and must not pass markup.
void row(std::string& h, std::string_view label, std::string_view value, bool strong = false) {
  h += strong ? "<tr class=\"b\"><td>" : "<tr><td>";
  h += escapeHtml(label);
  h += "</td><td class=\"n\">";
  h += escapeHtml(value);
  h += "</td></tr>";
}

}  // namespace

// Without a close this is the X report of a day still open. With one it is the Z report, which
// adds the count and the difference. A paper other than thermal or A5 is laid out as A4.
std::string buildDayReportDocument(const DayReport& r, const DayCloseRecord* close,
                                   const ReceiptConfig& config, std::string_view symbol,
                                   std::string_view paperId) {
  const bool roll = paperId == "thermal";
  const auto money = [symbol](int64_t paise) { return formatAmount(rupees(paise), symbol); };
  const std::string title = close ? "Z REPORT \u00B7 DAY CLOSE" : "X REPORT \u00B7 NOT CLOSED";
  std::string h = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>";
  h += escapeHtml(close ? "Z Report " + close->number : "X Report " + r.date);
  h += "</title><style>";
  if (roll) {
    h += "@page{size:62mm auto;margin:0}body{width:58mm;margin:0 auto;font:11px monospace}";
  } else {
    h += paperId == "A5" ? "@page{size:A5;margin:10mm}" : "@page{size:A4;margin:15mm}";
    h += "body{font:13px Arial,Helvetica,sans-serif;max-width:128mm}";
  }
  h += "h1{font-size:1.3em;text-align:center;margin:4px 0}h2{font-size:1.1em;text-align:center;margin:2px 0}"
       "p{text-align:center;margin:2px 0}table{width:100%;border-collapse:collapse;margin-top:6px}"
       "td{padding:2px 0;border-bottom:1px dashed #999}.n{text-align:right}.b td{font-weight:bold}"
       "</style></head><body>";
  h += "<h1>" + escapeHtml(config.shop_name) + "</h1>";
  h += "<h2>" + escapeHtml(title) + "</h2>";
  if (close) h += "<p>" + escapeHtml(close->number) + "</p>";
  h += "<p>" + escapeHtml(r.date) + "</p>";
  h += "<table>";
  row(h, "Sales", std::to_string(r.sales));
  row(h, "Opening float", money(r.opening_float));
  row(h, "Cash taken", money(r.cash_taken));
  row(h, "UPI taken", money(r.upi_taken));
  row(h, "Pay-later billed", money(r.pay_later_billed));
  row(h, "Refunds (Cash)", money(r.refunds_cash));
  row(h, "Refunds (UPI)", money(r.refunds_upi));
  row(h, "Refunds (Adjust against due)", money(r.refunds_due));
  row(h, "Expected cash", money(r.expected_cash), true);
  if (close) {
    if (close->denominations) {
      for (const auto& [note, count] : *close->denominations) {
        // Notes counted as 0 stay in the record but get no printed row.
        if (count == 0) continue;
        row(h, std::string(symbol) + std::to_string(note) + " \u00D7 " + std::to_string(count),
            money(static_cast<int64_t>(note) * count * 100));
      }
    }
    row(h, "Counted cash", money(close->counted_cash), true);
    // The label carries the sign and the amount is printed without one: −5000 paise appears as
    // Short with 50 rupees.
    row(h, close->difference < 0 ? "Short" : close->difference > 0 ? "Over" : "Difference",
        money(close->difference < 0 ? -close->difference : close->difference), true);
  }
  h += "</table></body></html>";
  return h;
}

}  // namespace qv::pos
