/*
 * Works out what a return refunds, builds the credit note and stores it with its side effects. A
 * request passes through validation against earlier notes, then through the sharing of net,
 * discount and tax in whole paise, and only then reaches the write batch. What was already
 * returned is not kept on the sale; it is added up from the stored notes each time, so those notes
 * are the shared state the limits depend on. Shares are differences between cumulative totals,
 * which is why the earlier quantities must be known before a new note is priced.
 */
#include "core/pos/returns.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/accounting/posting.h"
#include "core/export/export.h"
#include "core/platform/calendar.h"
#include "core/pos/bill.h"
#include "core/pos/documents.h"
#include "core/pos/moments.h"
#include "core/pos/numbering.h"
#include "core/pos/rounding.h"

namespace qv::pos {
namespace json = boost::json;

namespace {

constexpr size_t kMaxNumberLength = 16;  // what a GST document number may hold

// Sums and comparisons run on whole paise because doubles cannot hold most decimal amounts
// exactly. Rounding after the multiplication matters: a product that lands just below 17640 must
// not be cut to 17639.
int64_t toPaise(double amount) { return std::llround(roundMoney(amount) * 100); }
double fromPaise(int64_t paise) { return static_cast<double>(paise) / 100; }
// Quantities are kept to 3 decimals; compared in thousandths so 0.1 + 0.2 is 0.3.
int64_t toMilli(double quantity) { return std::llround(roundQuantity(quantity) * 1000); }

// A missing member and one of another type both read as empty, so callers cannot tell these from a
// stored empty string.
std::string text(const json::object& o, const char* name) {
  const json::value* v = o.if_contains(name);
  return v != nullptr && v->is_string() ? std::string(v->get_string()) : std::string();
}
double number(const json::object& o, const char* name) {
  const json::value* v = o.if_contains(name);
  return v != nullptr ? numberOf(v).value_or(0) : 0;
}

const std::string kReturnNotStored =
    "The return was not saved: storage is full or unavailable. Nothing was changed.";

// The bill's own weights of each line before the discount: its base (net of tax when the
// prices included it) and its tax. Whether the prices included tax is not kept on the sale;
// the pre-discount subtotal it records tells.
struct LineWeights {
  std::vector<double> base, tax;
};

// Tries both readings of the prices and keeps the one whose base lies nearer to the recorded
// subtotal. For one line of 118 at 18% with 100 recorded, the inclusive base is 100 and the
// exclusive one 118, so the line weighs 100 base and 18 tax.
LineWeights lineWeights(const PosTransaction& sale) {
  LineWeights w;
  const size_t n = sale.items.size();
  w.base.resize(n);
  w.tax.resize(n);
  double exclusiveBase = 0, inclusiveBase = 0;
  std::vector<double> rates(n);
  for (size_t i = 0; i < n; ++i) {
    const SaleLine& line = sale.items[i];
    // A line's own rate wins over the sale's. With tax off every rate is 0, both readings give the
    // same base, and the tie falls to the exclusive branch with zero tax weights.
    rates[i] = sale.tax_enabled ? line.tax_rate.value_or(sale.tax_rate) : 0;
    const double amount = line.price * line.quantity;
    exclusiveBase += amount;
    inclusiveBase += amount / (1 + rates[i] / 100);
  }
  // The stored subtotal is already net of the discount, so the discount is added back before
  // comparing it with the undiscounted line amounts.
  const double recorded = sale.subtotal + sale.discount_amount.value_or(0);
  const bool inclusive = std::fabs(inclusiveBase - recorded) < std::fabs(exclusiveBase - recorded);
  for (size_t i = 0; i < n; ++i) {
    const double amount = sale.items[i].price * sale.items[i].quantity;
    if (inclusive) {
      w.base[i] = amount / (1 + rates[i] / 100);
      w.tax[i] = amount - w.base[i];
    } else {
      w.base[i] = amount;
      w.tax[i] = rates[i] / 100 * amount;
    }
  }
  return w;
}

// round(total × (weights · fractions) / (weights · 1)), in paise.
int64_t shareOf(int64_t total, const std::vector<double>& weights,
                const std::vector<double>& fractions) {
  double all = 0, part = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    all += weights[i];
    part += weights[i] * fractions[i];
  }
  // Without any weight there is nothing to share by; this also avoids a division by zero, as when
  // a sale carries no tax.
  if (all <= 0) return 0;
  return std::llround(static_cast<double>(total) * part / all);
}

// Splits `total` over the parts in proportion to their weights; the parts add up to it.
std::vector<int64_t> splitByWeight(int64_t total, const std::vector<double>& weights) {
  // Rounds the running boundaries instead of each part, so rounding errors do not pile up. A total
  // of 100 over weights 1, 1, 1 has boundaries 33, 67 and 100, giving parts 33, 34 and 33.
  double all = 0;
  for (double w : weights) all += w;
  std::vector<int64_t> parts(weights.size(), 0);
  if (all <= 0) {
    // With no weights the first part takes the whole total, which keeps the promise that the parts
    // add up to it.
    if (!parts.empty()) parts.front() = total;
    return parts;
  }
  double running = 0;
  int64_t given = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    running += weights[i];
    // The last boundary is the total itself, so floating-point error in the running sum cannot
    // lose or add a paisa.
    const int64_t upTo = i + 1 == weights.size()
                             ? total
                             : std::llround(static_cast<double>(total) * running / all);
    parts[i] = upTo - given;
    given = upTo;
  }
  return parts;
}

// Keeps only the date placeholders, in template order, and drops literals and the serial
// placeholder. "INV/{YY}-{MM}/{SEQ:3}" in January 2026 gives "2601".
std::string datePart(std::string_view templateText, const platform::LocalDateTime& date) {
  char year[8], yy[4], month[4], day[4];
  std::snprintf(year, sizeof year, "%04d", date.year);
  std::snprintf(yy, sizeof yy, "%02d", date.year % 100);
  std::snprintf(month, sizeof month, "%02d", date.month);
  std::snprintf(day, sizeof day, "%02d", date.day);
  std::string part;
  for (size_t at = 0; at < templateText.size(); ++at) {
    const std::string_view rest = templateText.substr(at);
    // The skip is one less than the placeholder's length because the loop adds the last step. The
    // closing brace keeps {YY} from matching the start of {YYYY}.
    if (rest.starts_with("{YYYY}")) { part += year; at += 5; }
    else if (rest.starts_with("{YY}")) { part += yy; at += 3; }
    else if (rest.starts_with("{MM}")) { part += month; at += 3; }
    else if (rest.starts_with("{DD}")) { part += day; at += 3; }
  }
  return part;
}

}  // namespace

// Each item is the sold line's own JSON with three members added. The position in sale_line must
// survive storage, since returnableLines uses it to match a returned quantity to its sale line.
json::object toJson(const CreditNote& n) {
  json::array items;
  for (const CreditNoteLine& line : n.items) {
    json::object item = toJson(line.item);
    item["sale_line"] = line.sale_line;
    item["amount"] = line.amount;
    item["tax"] = line.tax;
    items.push_back(std::move(item));
  }
  return json::object{
      {"id", n.id},
      {"number", n.number},
      {"created_at", n.created_at},
      {"date", n.date},
      {"time", n.time},
      {"sale_id", n.sale_id},
      {"invoice_number", n.invoice_number},
      {"invoice_date", n.invoice_date},
      {"items", std::move(items)},
      {"gross", n.gross},
      {"discount_amount", n.discount_amount},
      {"subtotal", n.subtotal},
      {"tax_enabled", n.tax_enabled},
      {"tax_rate", n.tax_rate},
      {"tax_amount", n.tax_amount},
      {"total", n.total},
      {"refund_mode", n.refund_mode},
      {"reason", n.reason},
      {"customer", toJson(n.customer)},
      {"currency", n.currency},
      {"currency_symbol", n.currency_symbol},
  };
}

// Reads leniently: a value that is not an object gives a default note, items that are not objects
// are skipped, and missing amounts become 0.
CreditNote creditNoteFromJson(const json::value& v) {
  CreditNote n;
  const json::object* o = v.if_object();
  if (o == nullptr) return n;
  n.id = text(*o, "id");
  n.number = text(*o, "number");
  n.created_at = text(*o, "created_at");
  n.date = text(*o, "date");
  n.time = text(*o, "time");
  n.sale_id = text(*o, "sale_id");
  n.invoice_number = text(*o, "invoice_number");
  n.invoice_date = text(*o, "invoice_date");
  if (const json::value* items = o->if_contains("items"); items && items->is_array()) {
    for (const json::value& item : items->get_array()) {
      if (!item.is_object()) continue;
      CreditNoteLine line;
      line.item = saleLineFromJson(item);
      line.sale_line = static_cast<int>(number(item.get_object(), "sale_line"));
      line.amount = number(item.get_object(), "amount");
      line.tax = number(item.get_object(), "tax");
      n.items.push_back(std::move(line));
    }
  }
  n.gross = number(*o, "gross");
  n.discount_amount = number(*o, "discount_amount");
  n.subtotal = number(*o, "subtotal");
  const json::value* taxOn = o->if_contains("tax_enabled");
  // Only a stored boolean true turns tax on; a number or a string leaves it off.
  n.tax_enabled = taxOn != nullptr && taxOn->is_bool() && taxOn->get_bool();
  n.tax_rate = number(*o, "tax_rate");
  n.tax_amount = number(*o, "tax_amount");
  n.total = number(*o, "total");
  n.refund_mode = text(*o, "refund_mode");
  n.reason = text(*o, "reason");
  if (const json::value* c = o->if_contains("customer")) n.customer = customerDetailsFromJson(*c);
  // An empty or missing currency keeps the default set in the struct instead of blanking it, and
  // the symbol below is treated the same way.
  if (const std::string code = text(*o, "currency"); !code.empty()) n.currency = code;
  const std::string symbol = text(*o, "currency_symbol");
  if (!symbol.empty()) n.currency_symbol = symbol;
  return n;
}

// Only the date part gives way when the number is too long; the serial is never cut, as that could
// make two notes share a number. Serial 12345 with date part 20260115 makes 3 + 8 + 1 + 5 = 17
// characters, so one leading digit goes and the result is CN-0260115-12345.
std::string formatCreditNoteNumber(std::string_view invoiceTemplate, int64_t serial,
                                   const platform::LocalDateTime& date) {
  std::string part = datePart(invoiceTemplate, date);
  char digits[24];
  std::snprintf(digits, sizeof digits, "%04lld", static_cast<long long>(serial));
  const std::string serialText = digits;
  std::string separator = "-";
  // Captures by reference so that the length is measured afresh after each character is removed.
  const auto length = [&] { return 3 + part.size() + separator.size() + serialText.size(); };
  if (part.empty()) separator.clear();
  while (length() > kMaxNumberLength && !part.empty()) part.erase(0, 1);
  // Trimming may have used up the whole date part, and a separator with nothing before it would
  // leave a double dash.
  if (part.empty()) separator.clear();
  return "CN-" + part + separator + serialText;
}

// The key decides when serials restart: "continuous" shares one counter for good, while every
// other scope gets a counter per local day, with a key ending in 20260115 on 15 January 2026.
std::string creditNoteCounterKey(std::string_view scope, const platform::LocalDateTime& date) {
  if (scope == "continuous") return std::string(keys::kCreditNoteSerialPrefix) + "continuous";
  char stamp[12];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d", date.year, date.month, date.day);
  return std::string(keys::kCreditNoteSerialPrefix) + stamp;
}

// Prices a return as the share due after it minus the share due before it. For a single line of 3
// units with 100 paise net, returning one unit at a time gives 33, then 67 − 33 = 34, then 100 −
// 67 = 33. Rounding each return separately would refund 99.
ReturnShares shareReturn(const PosTransaction& sale, const std::vector<double>& returnedBefore,
                         const std::vector<double>& returningNow) {
  const size_t n = sale.items.size();
  const LineWeights w = lineWeights(sale);
  std::vector<double> before(n, 0), after(n, 0), now(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const double sold = sale.items[i].quantity;
    // A line without a positive quantity keeps zero fractions, which avoids dividing by zero;
    // written this way, the test also catches NaN.
    if (!(sold > 0)) continue;
    // Either vector may be shorter than the sale; lines past its end count as 0.
    const double b = i < returnedBefore.size() ? returnedBefore[i] : 0;
    const double r = i < returningNow.size() ? returningNow[i] : 0;
    before[i] = b / sold;
    // A line returned in full counts as exactly 1, so a full return refunds the sale exactly.
    after[i] = toMilli(b + r) >= toMilli(sold) ? 1.0 : (b + r) / sold;
    now[i] = r / sold;
  }
  const int64_t net = toPaise(sale.subtotal);
  const int64_t discount = toPaise(sale.discount_amount.value_or(0));
  const int64_t tax = sale.tax_enabled ? toPaise(sale.tax_amount) : 0;

  ReturnShares shares;
  shares.net = shareOf(net, w.base, after) - shareOf(net, w.base, before);
  shares.discount = shareOf(discount, w.base, after) - shareOf(discount, w.base, before);
  // Tax follows the tax weights, not the base, so a line at rate 0 draws no tax while still taking
  // its part of the discount.
  shares.tax = shareOf(tax, w.tax, after) - shareOf(tax, w.tax, before);
  // Only the units coming back now carry weight, so lines not in this return get 0 whenever some
  // returned line has a weight.
  std::vector<double> baseNow(n), taxNow(n);
  for (size_t i = 0; i < n; ++i) {
    baseNow[i] = w.base[i] * now[i];
    taxNow[i] = w.tax[i] * now[i];
  }
  shares.lineNet = splitByWeight(shares.net, baseNow);
  shares.lineTax = splitByWeight(shares.tax, taxNow);
  return shares;
}

PageDocument creditNoteDocument(const CreditNote& note, const TaxSettings& tax) {
  PageDocument d;
  d.doc_title = "CREDIT NOTE";
  d.doc_number = note.number;
  d.doc_subtitle = "Against Invoice " + note.invoice_number + " dated " + note.invoice_date;
  d.date = note.date;
  d.time = note.time;
  for (const CreditNoteLine& line : note.items) d.items.push_back(line.item);
  d.customer = note.customer;
  d.subtotal = note.subtotal;
  d.discount_amount = note.discount_amount;
  d.tax_amount = note.tax_amount;
  d.total = note.total;
  d.tax_enabled = note.tax_enabled;
  // The label comes from the tax settings passed in, because the note stores only the rate and the
  // amounts.
  d.tax_label = tax.label.empty() ? "Tax" : tax.label;
  if (note.tax_enabled && note.tax_rate != 0) d.tax_rate_label = "(" + exporting::numberText(note.tax_rate) + "%)";
  // A refund is printed through the payment block, with the flag marking that the money went to
  // the customer.
  DocumentPayment refund;
  refund.mode = note.refund_mode;
  refund.received = note.total;
  refund.refund = true;
  d.payment = refund;
  d.notes = note.reason.empty() ? "" : "Reason: " + note.reason;
  d.currency = note.currency;
  d.currency_symbol = note.currency_symbol;
  return d;
}

std::vector<CreditNote> Returns::getCreditNotes() {
  std::vector<CreditNote> notes;
  for (const json::value& v : pos_.listJson(keys::kCreditNotes)) notes.push_back(creditNoteFromJson(v));
  return notes;
}

std::vector<CreditNote> Returns::creditNotesFor(std::string_view saleId) {
  std::vector<CreditNote> notes;
  for (const json::value& v : pos_.listJson(keys::kCreditNotes)) {
    const json::object* o = v.if_object();
    // The sale id is compared on the raw JSON, so notes of other sales are not converted at all.
    if (o != nullptr && text(*o, "sale_id") == saleId) notes.push_back(creditNoteFromJson(v));
  }
  return notes;
}

std::optional<std::vector<ReturnableLine>> Returns::returnableLines(std::string_view saleId) {
  const auto sale = pos_.findTransaction(saleId);
  // An unknown sale gives nullopt, which differs from a known sale without lines, which gives an
  // empty list.
  if (!sale) return std::nullopt;
  std::vector<ReturnableLine> lines;
  for (size_t i = 0; i < sale->items.size(); ++i) {
    ReturnableLine line;
    line.sale_line = static_cast<int>(i);
    line.item = sale->items[i];
    line.sold = sale->items[i].quantity;
    lines.push_back(std::move(line));
  }
  for (const CreditNote& note : creditNotesFor(saleId)) {
    for (const CreditNoteLine& returned : note.items) {
      // The position comes from storage, so it is checked before it is used as an index; a
      // quantity with an unusable position is left out of the sum.
      if (returned.sale_line >= 0 && static_cast<size_t>(returned.sale_line) < lines.size()) {
        lines[returned.sale_line].returned =
            roundQuantity(lines[returned.sale_line].returned + returned.item.quantity);
      }
    }
  }
  for (ReturnableLine& line : lines) {
    line.returnable = std::max(0.0, roundQuantity(line.sold - line.returned));
  }
  return lines;
}

std::vector<std::string> Returns::refundModes(const PosTransaction& sale) {
  std::vector<std::string> modes{std::string(kRefundCash), std::string(kRefundUpi)};
  // Rounding first keeps a leftover fraction of a paisa from counting as money owed.
  if (isPayLater(sale) || roundMoney(sale.balance) > 0) modes.emplace_back(kRefundAgainstDue);
  return modes;
}

// Refusals come in two stages. Everything up to the finished note only reads, so those returns
// need no undoing; later ones leave before the commit, and the batch then drops what was written.
ReturnResult Returns::recordReturn(const ReturnRequest& request) {
  ReturnResult result;
  const auto refuse = [&result](std::string why) {
    result.reason = std::move(why);
    return result;
  };
  const auto sale = pos_.findTransaction(request.sale_id);
  if (!sale) return refuse("The sale was not found.");
  // The sale was found just above, so the result is dereferenced below without a check; its lines
  // match the sale's items index for index.
  const auto lines = returnableLines(request.sale_id);
  const auto modes = refundModes(*sale);
  if (std::find(modes.begin(), modes.end(), request.refund_mode) == modes.end()) {
    return refuse(request.refund_mode == kRefundAgainstDue
                      ? "Only a sale that was not paid in full can be adjusted against its due."
                      : "Choose how the refund is paid.");
  }

  const size_t n = sale->items.size();
  std::vector<double> before(n, 0), now(n, 0);
  for (size_t i = 0; i < n; ++i) before[i] = (*lines)[i].returned;
  for (const auto& [index, quantity] : request.quantities) {
    if (index < 0 || static_cast<size_t>(index) >= n) return refuse("The sale has no such line.");
    if (!std::isfinite(quantity) || quantity < 0) {
      return refuse("Quantities to return must be numbers of 0 or more.");
    }
    // Entries naming the same line are added before the limit is tested, so 0.5 and 0.6 of one
    // line are judged as 1.1.
    now[index] = roundQuantity(now[index] + quantity);
  }
  bool any = false;
  for (size_t i = 0; i < n; ++i) {
    if (toMilli(now[i]) == 0) continue;
    any = true;
    const ReturnableLine& line = (*lines)[i];
    // Compared in thousandths so that floating-point residue cannot refuse the last unit that is
    // left.
    if (toMilli(now[i]) > toMilli(line.returnable)) {
      return refuse("Only " + formatQuantity(line.returnable) + " of " + line.item.name +
                    " can still be returned.");
    }
  }
  if (!any) return refuse("Enter a quantity to return.");

  const ReturnShares shares = shareReturn(*sale, before, now);
  if (request.refund_mode == kRefundAgainstDue) {
    // Only what the customer still owes on this sale can be set off against the refund.
    int64_t due = std::max<int64_t>(0, toPaise(sale->balance));
    // Recording a return does not lower the sale's stored balance, so refunds already set off are
    // subtracted here. With 126 owed and an earlier 80 set off, 46 is left and another 80 is
    // refused. Earlier Cash and UPI refunds do not reduce the due.
    for (const CreditNote& earlier : creditNotesFor(sale->id)) {
      if (earlier.refund_mode == kRefundAgainstDue) due -= toPaise(earlier.total);
    }
    due = std::max<int64_t>(0, due);
    if (shares.net + shares.tax > due) {
      return refuse("The refund of " + formatAmount(fromPaise(shares.net + shares.tax), sale->currency_symbol) +
                    " is more than the " + formatAmount(fromPaise(due), sale->currency_symbol) +
                    " still due on this sale: refund it in Cash or UPI.");
    }
  }
  auto& clock = pos_.services().clock;
  // The clock is read once, so the timestamp, the local date, the number and the counter key agree
  // even when the return runs across midnight.
  const int64_t moment = clock.nowMillis();
  const auto local = clock.toLocal(moment);

  CreditNote note;
  note.id = pos_.newId();
  note.created_at = platform::isoTimestamp(moment);
  note.date = localDateText(local);
  note.time = localTimeText(local);
  note.sale_id = sale->id;
  note.invoice_number = sale->invoice_number;
  note.invoice_date = sale->date;
  note.tax_enabled = sale->tax_enabled;
  note.tax_rate = sale->tax_rate;
  note.refund_mode = request.refund_mode;
  note.reason = request.reason;
  note.customer = sale->customer;
  note.currency_symbol = sale->currency_symbol;
  note.currency = sale->currency;
  std::vector<size_t> order;
  for (size_t i = 0; i < n; ++i) {
    if (toMilli(now[i]) == 0) continue;
    CreditNoteLine line;
    line.sale_line = static_cast<int>(i);
    // Copies the line as it was sold, so later changes to the product do not reach the note; only
    // the quantity is replaced.
    line.item = sale->items[i];
    line.item.quantity = now[i];
    line.amount = fromPaise(shares.lineNet[i]);
    line.tax = fromPaise(shares.lineTax[i]);
    note.items.push_back(std::move(line));
  }
  // The totals come from the shares, not from adding the lines up as doubles. The line parts were
  // split from these same figures, so both agree to the paisa.
  note.subtotal = fromPaise(shares.net);
  note.discount_amount = fromPaise(shares.discount);
  note.gross = fromPaise(shares.net + shares.discount);
  note.tax_amount = fromPaise(shares.tax);
  note.total = fromPaise(shares.net + shares.tax);

  // The note, its counter, the stock it brings back and its vouchers: all stored or none.
  storage::WriteBatch batch(pos_.records());
  // An exception from any step becomes the same refusal as a failed write. The batch is declared
  // outside this block because the commit comes after it.
  try {
    const InvoiceConfig config = pos_.getInvoiceConfig();
    const std::string counter = creditNoteCounterKey(config.scope, local);
    // The counter holds the last serial given out. Its new value belongs to the batch, so a return
    // that fails does not use up a number.
    const int64_t serial = readCounter(pos_.records().readRecord(counter)) + 1;
    if (!pos_.records().writeRecord(counter, std::to_string(serial))) return refuse(kReturnNotStored);
    // The number must be set before the note is serialised in the next step, or the stored note
    // would lack it.
    note.number = formatCreditNoteNumber(config.template_, serial, local);
    if (!pos_.records().prependJson(keys::kCreditNotes, {json::value(toJson(note))})) {
      return refuse(kReturnNotStored);
    }
    for (const CreditNoteLine& line : note.items) {
      // Services have no stock to bring back. Goods are put back with a positive quantity.
      if (line.item.kind != "service") (void)pos_.adjustProductStock(line.item.id, line.item.quantity);
    }
    (void)book_.seedDefaultsIfNeeded();
    // The vouchers are written inside the same batch, so a refused posting also takes back the
    // note, the counter and the stock.
    const accounting::Result posted = accounting::postCreditNote(book_, note);
    if (!posted.ok) return refuse(kReturnNotStored);
  } catch (const std::exception& e) {
    pos_.services().log.write(platform::LogLevel::Error, std::string("Return failed: ") + e.what());
    return refuse(kReturnNotStored);
  }
  // Earlier writes may all have succeeded and the commit can still fail, so success is reported
  // only after it.
  if (!batch.commit().ok) return refuse(kReturnNotStored);
  result.ok = true;
  result.note = std::move(note);
  return result;
}

}  // namespace qv::pos
