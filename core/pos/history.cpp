/*
 * Turns sales and bookings into what the history views and the exports show: views are JSON
 * objects with amounts and dates already formatted, exports are tables whose first row is the
 * head. Totals per payment mode and per day travel as a summary of [key, total] pairs.
 * salesSummary builds it from a whole list, addSalesInFront extends it when sales are put in
 * front, and historyView reads it back. The summary keeps its keys in the order they first occur,
 * which lets an extended one match the order of a rebuilt one; days are sorted when they are
 * shown.
 */
#include "core/pos/history.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "core/export/export.h"
#include "core/platform/calendar.h"
#include "core/pos/documents.h"
#include "core/pos/rounding.h"

namespace qv::pos {

namespace json = boost::json;

namespace {

// Sums of `total` per key, in the order the keys first occur.
template <class Sum>
std::vector<Sum> totalsBy(const std::vector<SaleKeys>& sales, std::string_view SaleKeys::*key) {
  std::vector<Sum> sums;
  // The map's keys are views of the text the sales refer to, while the sums get copies of their
  // own.
  std::unordered_map<std::string_view, size_t> index;
  for (const auto& sale : sales) {
    const std::string_view k = sale.*key;
    // A new key is given the position that the push_back below fills. For a known key nothing is
    // inserted and the stored position is used.
    const auto [it, added] = index.try_emplace(k, sums.size());
    if (added) sums.push_back({std::string(k), 0});
    sums[it->second].total += sale.total;
  }
  return sums;
}

// The keys view the transactions' text without copying it, so they must not outlive them. For the
// same reason the loop has to go by reference: views of a loop copy would dangle.
std::vector<SaleKeys> keysOf(const std::vector<PosTransaction>& transactions) {
  std::vector<SaleKeys> keys;
  keys.reserve(transactions.size());
  for (const auto& t : transactions) keys.push_back({t.payment_mode, t.date, t.total});
  return keys;
}

// DD/MM/YYYY as YYYYMMDD for ordering; -1 when it does not read.
long dayKey(std::string_view date) {
  int d = 0, m = 0, y = 0;
  char tail = 0;
  const std::string text(date);
  // The %c catches trailing text: "05/03/2024x" fills four fields instead of three and is refused.
  if (std::sscanf(text.c_str(), "%2d/%2d/%4d%c", &d, &m, &y, &tail) != 3) return -1;
  // 05/03/2024 becomes 20240305, so comparing numbers compares year, then month, then day.
  return y * 10000L + m * 100L + d;
}

// Newest day first, days that do not read last, each group in the order it came.
void sortNewestDayFirst(std::vector<DayTotal>& days) {
  // Unreadable days share the key -1, below a real date's key, and the stable sort keeps them in
  // the order they came.
  std::stable_sort(days.begin(), days.end(),
                   [](const DayTotal& a, const DayTotal& b) { return dayKey(a.date) > dayKey(b.date); });
}

}  // namespace

// The keys view strings inside `stored`, which has to stay alive and unchanged while they are
// used. A missing or non-text member reads as empty, so sales without a payment mode are summed
// together under an empty key.
std::vector<SaleKeys> saleKeys(const json::array& stored) {
  const auto text = [](const json::object& o, const char* name) -> std::string_view {
    const auto* v = o.if_contains(name);
    return v && v->is_string() ? std::string_view(v->get_string()) : std::string_view();
  };
  std::vector<SaleKeys> keys;
  keys.reserve(stored.size());
  for (const auto& value : stored) {
    const auto* o = value.if_object();
    // Entries that are not objects are passed over, so there may be fewer keys than entries.
    if (!o) continue;
    keys.push_back({text(*o, "payment_mode"), text(*o, "date"), numberOf(o->if_contains("total")).value_or(0)});
  }
  return keys;
}

std::vector<ModeTotal> paymentModeTotals(const std::vector<SaleKeys>& sales) {
  return totalsBy<ModeTotal>(sales, &SaleKeys::mode);
}

std::vector<ModeTotal> paymentModeTotals(const std::vector<PosTransaction>& transactions) {
  // The temporary keys live until the call returns, and the totals are made from copies of the
  // text, so nothing refers to the keys afterwards.
  return paymentModeTotals(keysOf(transactions));
}

std::vector<DayTotal> dailyTotals(const std::vector<PosTransaction>& transactions) {
  return dailyTotals(keysOf(transactions));
}

std::vector<DayTotal> dailyTotals(const std::vector<SaleKeys>& sales) {
  auto days = totalsBy<DayTotal>(sales, &SaleKeys::date);
  sortNewestDayFirst(days);
  return days;
}

BookingFigures bookingFigures(const Booking& booking) {
  BookingFigures f;
  f.itemCount = booking.items.size();
  double gross = 0;
  for (const auto& line : booking.items) {
    f.quantity += line.quantity;
    gross += line.price * line.quantity;
  }
  // Rounded once, after summing: two lines of 1.004 make 2.01, where rounding them one by one
  // would give 2.00.
  f.gross = roundMoney(gross);
  return f;
}

std::string localStamp(std::string_view iso, const platform::Clock& clock) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  const std::string text(iso);
  // Date and time must both read down to the seconds. Otherwise the result is empty, which
  // secondLine leaves out of a card's line.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6) return {};
  int millis = 0;
  // In the fixed layout the point sits at index 19 and the fraction starts at 20. The size test
  // keeps both accesses in range, and at most three digits are taken.
  if (text.size() > 20 && text[19] == '.') millis = std::atoi(text.substr(20, 3).c_str());
  const auto local = clock.toLocal(platform::epochMillisOf(y, mo, d, h, mi, s, millis));
  char out[32];
  std::snprintf(out, sizeof out, "%02d/%02d/%04d %02d:%02d", local.day, local.month, local.year, local.hour,
                local.minute);
  return out;
}

std::string itemCountText(double quantity) {
  // Only a quantity of exactly 1 takes the singular; 0 and 0.5 read as "items".
  return exporting::numberText(quantity) + (quantity == 1 ? " item" : " items");
}

// ---- views ----

namespace {

bool payLater(const PosTransaction& t) { return isPayLater(t); }

std::string deliveryText(const std::optional<std::string>& date) {
  return date && !date->empty() ? formatDeliveryDate(*date) : "";
}

// "stamp · name · 🚚 date", each part only when present.
std::string secondLine(std::vector<std::string> parts) {
  std::string out;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    // The separator goes in only once there is text before it, so dropped parts leave no stray
    // dots.
    if (!out.empty()) out += " \u00B7 ";
    out += part;
  }
  return out;
}

// An empty date drops the icon as well, so secondLine skips the whole part.
std::string truck(const std::string& date) { return date.empty() ? "" : "\U0001F69A " + date; }

}  // namespace

// For the tone, paying later is tested before the mode, so an unpaid sale shows as "paylater" even
// when its mode is Cash. An edit stamp that is present but empty does not count as an edit.
json::object historyCard(const PosTransaction& t, const platform::Clock& clock) {
  return {
      {"id", t.id},
      {"invoice", t.invoice_number},
      {"mode", t.payment_mode},
      {"tone", payLater(t) ? "paylater" : t.payment_mode == "Cash" ? "cash" : "other"},
      {"edited", t.edited_at.has_value() && !t.edited_at->empty()},
      {"line", secondLine({localStamp(t.created_at, clock), t.customer.name, truck(deliveryText(t.delivery_date))})},
      {"total", formatAmount(t.total, t.currency_symbol)},
      {"quantity", itemCountText(t.total_qty)},
  };
}

json::array historyCards(const json::array& stored, size_t offset, size_t limit, const platform::Clock& clock) {
  json::array cards;
  // Comparing i - offset with the limit avoids the overflow that offset + limit could run into,
  // and it cannot wrap because i starts at offset. An offset past the end gives no cards.
  for (size_t i = offset; i < stored.size() && i - offset < limit; ++i) {
    cards.push_back(historyCard(transactionFromJson(stored[i]), clock));
  }
  return cards;
}

namespace {

// Writes the form that pairsOf reads back, so the two have to change together.
template <class Sum>
json::array summaryPairs(const std::vector<Sum>& sums) {
  json::array out;
  for (const auto& sum : sums) out.push_back(json::array{json::string(sum.key()), sum.total});
  return out;
}

// The [key, total] pairs of a summary member; nothing when it is not such a list.
template <class Sum>
std::optional<std::vector<Sum>> pairsOf(const json::value& summary, const char* member) {
  // A value that is not an object, null included, has no such list and gives nothing. An empty
  // list is a valid result and is not the same as nothing.
  const auto* object = summary.if_object();
  const auto* list = object ? object->if_contains(member) : nullptr;
  if (!list || !list->is_array()) return std::nullopt;
  std::vector<Sum> sums;
  for (const auto& pair : list->get_array()) {
    const auto* p = pair.if_array();
    // One malformed pair rejects the whole list, so totals with a gap in them are not passed on.
    if (!p || p->size() != 2 || !(*p)[0].is_string() || !(*p)[1].is_number()) return std::nullopt;
    // to_number also converts integers, which is how a whole total such as 5 may come back from
    // JSON text.
    sums.push_back({std::string((*p)[0].get_string()), (*p)[1].to_number<double>()});
  }
  return sums;
}

// The sums of `front` in front of the sums of the list behind it: keys in the order they
// first occur in the whole list.
template <class Sum>
std::vector<Sum> sumsInFront(std::vector<Sum> front, const std::vector<Sum>& behind) {
  std::unordered_map<std::string_view, size_t> index;
  for (size_t i = 0; i < front.size(); ++i) index.emplace(front[i].key(), i);
  // The sums grow in a copy because the index holds views into `front`: appending to the indexed
  // vector could move its strings and leave the views dangling.
  std::vector<Sum> whole = front;
  // Cash 10 and UPI 5 in front of UPI 7 and Card 3 give Cash 10, UPI 12, Card 3. Appended keys are
  // not indexed, so `behind` has to name a key once, as the lists from totalsBy do.
  for (const auto& sum : behind) {
    if (const auto found = index.find(sum.key()); found != index.end()) {
      whole[found->second].total += sum.total;
    } else {
      whole.push_back(sum);
    }
  }
  return whole;
}

}  // namespace

json::value salesSummary(const json::array& stored) {
  const std::vector<SaleKeys> keys = saleKeys(stored);
  // The days stay in list order here and are not sorted, because sumsInFront merges by first
  // occurrence.
  return json::object{{"modes", summaryPairs(totalsBy<ModeTotal>(keys, &SaleKeys::mode))},
                      {"days", summaryPairs(totalsBy<DayTotal>(keys, &SaleKeys::date))}};
}

void addSalesInFront(json::value& summary, const json::array& front) {
  // Both lists are copied out of the old summary, so it can be overwritten below.
  const auto modes = pairsOf<ModeTotal>(summary, "modes");
  const auto days = pairsOf<DayTotal>(summary, "days");
  if (!modes || !days) {
    // A summary that cannot be read becomes null instead of being extended with part of the sales.
    // Later calls find null again and leave it so until it is rebuilt.
    summary = nullptr;
    return;
  }
  const std::vector<SaleKeys> keys = saleKeys(front);
  summary = json::object{
      {"modes", summaryPairs(sumsInFront(totalsBy<ModeTotal>(keys, &SaleKeys::mode), *modes))},
      {"days", summaryPairs(sumsInFront(totalsBy<DayTotal>(keys, &SaleKeys::date), *days))}};
}

// Pairs the function that builds a summary from a whole list with the one that extends it; both
// have to produce the same form.
storage::RecordStore::ListSummarizer salesSummarizer() { return {salesSummary, addSalesInFront}; }

json::object historyView(size_t count, const json::array& firstPage, const json::value& summary,
                         const platform::Clock& clock) {
  std::string symbol;
  // The totals carry the symbol of the first sale on the page, or none when the page is empty,
  // while cards use the symbol of their own sale.
  if (!firstPage.empty()) symbol = transactionFromJson(firstPage.front()).currency_symbol;
  json::array modes, days;
  // An unreadable summary shows as empty lists and leaves the cards and the count as they are.
  for (const auto& m : pairsOf<ModeTotal>(summary, "modes").value_or(std::vector<ModeTotal>())) {
    modes.push_back(json::object{{"mode", m.mode}, {"total", formatAmount(m.total, symbol)}});
  }
  auto dayTotals = pairsOf<DayTotal>(summary, "days").value_or(std::vector<DayTotal>());
  sortNewestDayFirst(dayTotals);
  for (const auto& d : dayTotals) {
    days.push_back(json::object{{"date", d.date}, {"total", formatAmount(d.total, symbol)}});
  }
  return {{"count", count},
          {"cards", historyCards(firstPage, 0, firstPage.size(), clock)},
          {"modes", std::move(modes)},
          {"days", std::move(days)}};
}

json::object historyView(const json::array& stored, size_t limit, const platform::Clock& clock) {
  json::array firstPage;
  for (size_t i = 0; i < stored.size() && i < limit; ++i) firstPage.push_back(stored[i]);
  // The count and the totals cover the whole list; the limit applies to the cards.
  return historyView(stored.size(), firstPage, salesSummary(stored), clock);
}

json::object saleDetailView(const PosTransaction& t, const platform::Clock& clock) {
  const std::string& symbol = t.currency_symbol;
  const auto money = [&](double x) { return formatAmount(x, symbol); };
  // Also guards the hint below, which dereferences edited_at only when this is true.
  const bool edited = t.edited_at.has_value() && !t.edited_at->empty();
  const std::string delivery = deliveryText(t.delivery_date);

  json::value customer = nullptr;
  // An address alone does not bring up the customer block; it takes a name or a phone number. With
  // just a phone number the name shows as a dash.
  if (!t.customer.name.empty() || !t.customer.phone.empty()) {
    customer = json::object{{"name", t.customer.name.empty() ? "\u2014" : t.customer.name},
                            {"phone", t.customer.phone},
                            {"address", t.customer.address}};
  }
  json::array items;
  int position = 0;
  for (const auto& line : t.items) {
    items.push_back(json::object{{"position", ++position}, {"icon", line.icon}, {"name", line.name},
                                 {"sku", line.sku}, {"quantity", formatQuantity(line.quantity)},
                                 {"rate", money(line.price)}, {"amount", money(line.price * line.quantity)}});
  }
  const double discount = t.discount_amount.value_or(0);
  // The recorded subtotal is net of the discount, so the discount is added back to let the rows
  // read downwards: a recorded 90 with 10 off shows 100, then -10.
  json::array totals{json::object{{"label", "Subtotal"}, {"value", money(t.subtotal + discount)}}};
  if (discount > 0) {
    const std::string reason = t.discount_reason.value_or("");
    totals.push_back(json::object{{"label", reason.empty() ? "Discount" : "Discount (" + reason + ")"},
                                  {"value", "-" + money(discount)}});
  }
  if (t.tax_enabled) {
    totals.push_back(json::object{{"label", "Tax (" + exporting::numberText(t.tax_rate) + "%)"},
                                  {"value", money(t.tax_amount)}});
  }
  totals.push_back(json::object{{"label", "Total"}, {"value", money(t.total)}, {"grand", true}});

  json::value payLaterBand = nullptr;
  json::array payment;
  // The unpaid band replaces the payment rows. Otherwise rows appear just for a received amount
  // that differs from the total, so an exact payment shows none.
  if (payLater(t)) {
    payLaterBand = json::object{{"text", "PAY LATER \u00B7 UNPAID"}, {"amount", money(t.balance)}};
  } else if (t.received > 0 && t.received != t.total) {
    payment.push_back(json::object{{"label", "Received"}, {"value", money(t.received)}, {"tone", ""}});
    if (t.balance < 0) {
      // A negative balance is money to hand back, so -10 shows as Change 10.
      payment.push_back(json::object{{"label", "Change"}, {"value", money(-t.balance)}, {"tone", "success"}});
    } else if (t.balance > 0) {
      payment.push_back(json::object{{"label", "Due"}, {"value", money(t.balance)}, {"tone", "error"}});
    }
  }
  return {
      {"id", t.id},
      {"invoice", t.invoice_number},
      {"edited", edited},
      {"editedHint", edited ? "Edited " + localStamp(*t.edited_at, clock) : ""},
      {"stamp", localStamp(t.created_at, clock)},
      {"delivery", delivery.empty() ? "" : "Delivery: " + delivery},
      {"mode", t.payment_mode},
      {"modeTone", t.payment_mode == "Cash" ? "success" : "accent"},
      {"customer", std::move(customer)},
      {"items", std::move(items)},
      {"totals", std::move(totals)},
      {"payLater", std::move(payLaterBand)},
      {"payment", std::move(payment)},
      {"notes", t.notes.value_or("")},
  };
}

json::object bookingsView(const std::vector<Booking>& bookings, std::string_view symbol,
                          const platform::Clock& clock) {
  json::array rows;
  for (const auto& b : bookings) {
    const BookingFigures f = bookingFigures(b);
    // The line shows when the booking was last updated, not when it was created. The gross amount
    // comes from the lines, in the one symbol the caller passes for the list.
    rows.push_back(json::object{
        {"id", b.id},
        {"name", b.name},
        {"number", b.booking_number},
        {"line", secondLine({localStamp(b.updated_at, clock), b.customer.name,
                             truck(deliveryText(b.delivery_date)), b.notes})},
        {"gross", formatAmount(f.gross, symbol)},
        {"quantity", itemCountText(f.quantity)},
    });
  }
  return {{"rows", std::move(rows)}};
}

// ---- exports ----

namespace {

json::value number(double x) { return jsonNumber(x); }
const char* yesNo(bool b) { return b ? "Yes" : "No"; }

// A table whose first row is its head. (Not `json::array{json::array{...}}`: some compilers
// read a braced single array as a copy of it.)
json::array table(std::initializer_list<json::value_ref> head) {
  json::array rows;
  // json::array(head) copies the values into a row of its own; the references in `head` are good
  // only during the call.
  rows.emplace_back(json::array(head));
  return rows;
}

}  // namespace

json::array transactionsCsvRows(const std::vector<PosTransaction>& transactions) {
  // Cells match the head by position alone, so a new column has to go into both lists at the same
  // place.
  json::array rows = table({"Invoice #", "Date", "Time", "Customer Name", "Phone", "Address", "Items",
                               "Subtotal", "Discount", "Discount Reason", "Tax", "Total", "Received",
                               "Balance", "Payment Mode", "Pay Later", "Delivery Date", "Edited", "Notes"});
  for (const auto& t : transactions) {
    // The subtotal is written as recorded, after the discount, unlike saleDetailView, which adds
    // the discount back.
    rows.push_back(json::array{
        t.invoice_number, t.date, t.time, t.customer.name, t.customer.phone, t.customer.address,
        number(t.total_qty), number(t.subtotal), number(t.discount_amount.value_or(0)),
        t.discount_reason.value_or(""), number(t.tax_amount), number(t.total), number(t.received),
        number(t.balance), t.payment_mode, yesNo(t.pay_later), deliveryText(t.delivery_date),
        yesNo(t.edited_at.has_value() && !t.edited_at->empty()), t.notes.value_or("")});
  }
  return rows;
}

json::array transactionsWorkbook(const std::vector<PosTransaction>& transactions) {
  json::array summary = table({"Invoice #", "Date", "Time", "Customer", "Phone", "Items", "Subtotal", "Tax",
                                  "Total", "Received", "Balance", "Payment", "Pay Later", "Notes"});
  // The second sheet repeats the invoice number and date on its rows, which ties a line to its
  // sale. A sale without items appears on the first sheet only.
  json::array lines = table({"Invoice #", "Date", "Item", "Kind", "SKU", "Qty", "Unit Price", "Amount"});
  for (const auto& t : transactions) {
    summary.push_back(json::array{t.invoice_number, t.date, t.time, t.customer.name, t.customer.phone,
                                  number(t.total_qty), number(t.subtotal), number(t.tax_amount),
                                  number(t.total), number(t.received), number(t.balance), t.payment_mode,
                                  yesNo(t.pay_later), t.notes.value_or("")});
    for (const auto& line : t.items) {
      // A line with an empty kind is exported as a product.
      lines.push_back(json::array{t.invoice_number, t.date, line.name, line.kind.empty() ? "product" : line.kind,
                                  line.sku, number(line.quantity), number(line.price),
                                  number(roundMoney(line.price * line.quantity))});
    }
  }
  // The tables are moved into the sheets, so they cannot be added to after this point.
  return exporting::workbook(json::array{json::object{{"name", "Transactions"}, {"rows", std::move(summary)}},
                                         json::object{{"name", "Line Items"}, {"rows", std::move(lines)}}});
}

json::array bookingsCsvRows(const std::vector<Booking>& bookings, const platform::Clock& clock) {
  json::array rows = table({"Booking #", "Name", "Created", "Updated", "Customer Name", "Phone", "Address",
                               "Items", "Total", "Payment Mode", "Received", "Notes"});
  for (const auto& b : bookings) {
    const BookingFigures f = bookingFigures(b);
    // The total is worked out from the booking's lines by bookingFigures, as in bookingsView, so
    // both show the same sum.
    rows.push_back(json::array{b.booking_number, b.name, localStamp(b.created_at, clock),
                               localStamp(b.updated_at, clock), b.customer.name, b.customer.phone,
                               b.customer.address, number(f.quantity), number(f.gross), b.payment_mode,
                               number(b.received), b.notes});
  }
  return rows;
}

}  // namespace qv::pos
