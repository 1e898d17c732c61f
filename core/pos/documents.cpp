/*
 * Turns sales, bookings and credit notes into complete HTML pages, for the 62 mm roll or for A5
 * and A4. Sales and bookings are first mapped to a PageDocument, whose optional parts (payment,
 * GST split, banner) decide which blocks buildPageDocument prints. On the roll an invoice is built
 * straight from the transaction, while bookings and credit notes start from a PageDocument. Every
 * builder appends to one Html buffer in printing order, so the helpers that open the page run
 * first and the one that closes it runs last.
 */
#include "core/pos/documents.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/export/export.h"
#include "core/pos/rounding.h"

namespace qv::pos {

// ---- shared print conventions ----

std::string escapeHtml(std::string_view text) {
  // Works byte by byte, which leaves UTF-8 text whole because the bytes of a multi-byte character
  // never equal one of these five. Quotes are replaced too, since values also end up inside
  // attributes. Apply it once only: a second pass would turn "&lt;" into "&amp;lt;" and print the
  // code itself.
  std::string out;
  out.reserve(text.size() + 16);
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {

// Returns a view into the caller's text, so it must not outlive that text. Blank input gives an
// empty view.
std::string_view trim(std::string_view s) {
  // The cast matters because std::isspace is undefined for negative values, which bytes of UTF-8
  // text can be where char is signed.
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  // The length test comes first, since std::equal reads as many characters from s as the prefix
  // has.
  return s.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

std::string fixed2(double x) {
  x = roundMoney(x);
  // A negative zero compares equal to 0, so this assignment swaps it for a plain zero and drops
  // the sign.
  if (x == 0) x = 0;  // no "-0.00"
  char text[48];
  // snprintf stops at the buffer's size and always ends the text, so an extremely large amount is
  // cut short and does not run past the array.
  std::snprintf(text, sizeof text, "%.2f", x);
  return text;
}

}  // namespace

// Lets a source through only when, after trimming, it starts with one of the listed prefixes in
// any letter case. "/img/logo.png" and "./logo.png" pass, while a bare "logo.png" gives nullopt
// and the caller prints no image. The result is not escaped yet; image() does that.
std::optional<std::string> safeImageSource(std::string_view source) {
  const std::string_view s = trim(source);
  for (const std::string_view prefix : {"data:image/", "http://", "https://", ".", "/"}) {
    if (startsWithNoCase(s, prefix)) return std::string(s);
  }
  return std::nullopt;
}

// A minus sign would land after the symbol, as in "₹-5.00". Callers that want it in front pass a
// positive amount and add the "-" themselves.
std::string formatAmount(double amount, std::string_view symbol) {
  return std::string(symbol) + fixed2(amount);
}

// Whole quantities print without decimals and others with two, so 2.5 becomes "2.50". The finite
// test is needed because infinity equals its own floor and would otherwise count as whole.
std::string formatQuantity(double quantity) {
  if (std::isfinite(quantity) && quantity == std::floor(quantity)) return exporting::numberText(quantity);
  return fixed2(quantity);
}

std::string formatDeliveryDate(std::string_view date) {
  // The size is tested first so that the two index reads stay inside the text. This checks the
  // shape, not the calendar: "2026-01-15" becomes "15/01/2026", and anything of another shape is
  // returned unchanged.
  const bool isoDate = date.size() == 10 && date[4] == '-' && date[7] == '-' &&
                       std::all_of(date.begin(), date.end(), [](char c) { return c == '-' || std::isdigit(static_cast<unsigned char>(c)); });
  if (!isoDate) return std::string(date);
  return std::string(date.substr(8, 2)) + "/" + std::string(date.substr(5, 2)) + "/" + std::string(date.substr(0, 4));
}

// A sale counts as pay later through either the flag or the payment mode, so callers should ask
// here and not read one of the two fields.
bool isPayLater(const PosTransaction& transaction) {
  return transaction.pay_later || transaction.payment_mode == "Pay Later";
}

// ---- document views ----

namespace {

std::string taxLabel(const TaxSettings& tax) { return tax.label.empty() ? "Tax" : tax.label; }

std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Copies the figures stored in the sale and recomputes none of the totals, so the page shows what
// was billed. The tax label is the exception, taken from the settings passed in. Without a config
// there is no GST split, and the page falls back to a single tax row and no HSN/SAC column.
PageDocument saleDocument(const PosTransaction& t, const TaxSettings& tax, const ReceiptConfig* config) {
  PageDocument d;
  d.doc_title = "TAX INVOICE";
  d.doc_number = t.invoice_number;
  d.date = t.date;
  d.time = t.time;
  d.items = t.items;
  d.customer = t.customer;
  d.subtotal = t.subtotal;
  d.discount_amount = t.discount_amount.value_or(0);
  d.tax_amount = t.tax_amount;
  d.total = t.total;
  d.discount_reason = t.discount_reason.value_or("");
  d.tax_enabled = t.tax_enabled;
  d.tax_label = taxLabel(tax);
  // A rate of 18 gives "(18%)". With tax off or a zero rate the label stays empty.
  if (t.tax_enabled && t.tax_rate != 0) d.tax_rate_label = "(" + exporting::numberText(t.tax_rate) + "%)";
  // Setting the payment also makes the page print a payment block and call its last row "TOTAL"
  // instead of "ESTIMATED TOTAL".
  d.payment = DocumentPayment{t.payment_mode, t.received, t.balance, isPayLater(t)};
  d.notes = t.notes.value_or("");
  d.delivery_date = t.delivery_date.value_or("");
  d.currency = t.currency;
  d.currency_symbol = t.currency_symbol;
  // The payment was filled in above, so it can be dereferenced here; keep this line after it.
  if (d.payment->payLater) d.banner = DocumentBanner{"PAY LATER \u00B7 UNPAID", "#b00"};
  if (config != nullptr) d.gst = gst::splitSale(t, tax, *config);
  return d;
}

// A booking has no billed totals to copy, so they are computed here from the lines, the tax
// settings and the discount. The payment is left unset, which is what makes the page show an
// estimate with no payment block.
PageDocument bookingDocument(const BookingPrint& p, const TaxSettings& tax, const AppSettings& settings) {
  const BillTotals bill = computeBill(p.lines, &tax, p.discountValue, p.discountMode);
  PageDocument d;
  d.doc_title = "BOOKING";
  // A booking without a number is named by the start of its id in capitals. substr(0, 8) also
  // accepts an id shorter than eight characters, even an empty one.
  d.doc_number = !p.booking.booking_number.empty() ? p.booking.booking_number
                                                   : upperAscii(std::string_view(p.booking.id).substr(0, 8));
  d.doc_subtitle = p.booking.name;
  d.date = p.printedDate;
  d.time = p.printedTime;
  d.items = p.lines;
  d.customer = p.booking.customer;
  d.subtotal = bill.subtotal;
  d.discount_amount = bill.discount;
  d.tax_amount = bill.tax;
  d.total = bill.total;
  d.discount_reason = std::string(trim(p.discountReason));
  d.tax_enabled = tax.enabled;
  d.tax_label = taxLabel(tax);
  // One common rate prints as "(18%)", or "(18%) incl." when prices include tax. Lines with no
  // common rate print "(mixed)", and an empty booking gets no rate label.
  if (bill.uniformRate) {
    d.tax_rate_label = "(" + exporting::numberText(*bill.uniformRate) + "%)" + (tax.inclusive ? " incl." : "");
  } else if (tax.enabled && !p.lines.empty()) {
    d.tax_rate_label = "(mixed)";
  }
  d.notes = p.booking.notes;
  d.delivery_date = p.booking.delivery_date.value_or(p.cartDeliveryDate);
  // value_or covers only a missing date; this covers one that is present but empty.
  if (d.delivery_date.empty()) d.delivery_date = p.cartDeliveryDate;
  // The currency also picks the word used for the amount in words, so it needs a fallback. The
  // symbol has none and may be empty.
  d.currency = settings.currency.empty() ? "INR" : settings.currency;
  d.currency_symbol = settings.currency_symbol;
  // On the page layout this text takes the place of the shop's own footer.
  d.footer_text = std::string(kBookingNote);
  d.banner = DocumentBanner{"BOOKING \u00B7 NOT YET BILLED", "#1976d2"};
  return d;
}

// ---- builders ----

namespace {

// The HTML of one document, appended piece by piece; every inserted text goes through `text`.
class Html {
 public:
  // Appends without escaping, so pass only fixed markup or styles here. Anything that comes from a
  // record or a setting belongs in text().
  Html& raw(std::string_view s) {
    out_ += s;
    return *this;
  }
  Html& text(std::string_view s) {
    out_ += escapeHtml(s);
    return *this;
  }
  // Moves the text out, so it must be the last call on the object.
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// Styles every document shares: exact background colours and the service tag.
constexpr std::string_view kCommonCss =
    "*{-webkit-print-color-adjust:exact;print-color-adjust:exact;box-sizing:border-box}"
    ".svc{display:inline-block;color:#0a7;border:1px solid #0a7;border-radius:3px;"
    "padding:0 3px;margin-left:4px;line-height:1.2;vertical-align:middle}";

void head(Html& h, std::string_view title, std::string_view css) {
  h.raw("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>").text(title).raw("</title><style>");
  // The shared styles come first so that a layout can add to or override them, as both do with the
  // font size of ".svc". The body is left open; the builder has to close it.
  h.raw(kCommonCss).raw(css).raw("</style></head><body>");
}

// Dereferences src without a test, so call it only after checking that there is a source. The
// class and alt text go in unescaped and must be literals.
void image(Html& h, const std::optional<std::string>& src, std::string_view cls, std::string_view alt) {
  h.raw("<img class=\"").raw(cls).raw("\" src=\"").text(*src).raw("\" alt=\"").raw(alt).raw("\">");
}

std::optional<std::string> logoSource(const ReceiptConfig& config, std::string_view logo) {
  // With the logo switched off the source is not even looked at; both cases end in nullopt, and
  // the caller then prints no image tag.
  if (!config.show_logo) return std::nullopt;
  return safeImageSource(logo);
}

// The address, phone and GSTIN lines under their switches, each in a <div class>.
void businessLines(Html& h, const ReceiptConfig& c, std::string_view cls) {
  const auto line = [&](bool show, const std::string& value, std::string_view prefix) {
    // A line needs both its switch on and a value, so an empty phone does not leave a bare "Ph: "
    // behind.
    if (!show || value.empty()) return;
    h.raw("<div class=\"").raw(cls).raw("\">").text(prefix).text(value).raw("</div>");
  };
  line(c.show_address, c.address, "");
  line(c.show_phone, c.phone, "Ph: ");
  line(c.show_gst, c.gstin, "GSTIN: ");
}

void itemName(Html& h, const SaleLine& line) {
  h.text(line.icon).raw(" ").text(line.name);
  // The tag is fixed markup, which is why it goes through raw while icon and name are escaped.
  if (line.kind == "service") h.raw("<span class=\"svc\">SVC</span>");
}

std::string words(double total, std::string_view currency) {
  return amountInWords(total, currencyWord(currency));
}

void signature(Html& h, const ReceiptConfig& c) {
  h.raw("<div class=\"sign\"><div class=\"sign-box\">");
  // An empty or refused image source leads to the blank box, which keeps a fixed height above the
  // caption as room to sign by hand.
  if (const auto src = c.signature_image.empty() ? std::nullopt : safeImageSource(c.signature_image)) {
    image(h, src, "sign-img", "Signature");
  } else {
    h.raw("<div class=\"sign-blank\"></div>");
  }
  h.raw("<div class=\"sign-cap\">")
      .text(c.signature_label.empty() ? "Authorized Signature" : c.signature_label)
      .raw("</div></div></div>");
}

// ---- thermal ----

constexpr std::string_view kThermalCss =
    "@page{size:62mm auto;margin:3mm}"
    "html{margin:0}"
    "body{width:62mm;margin:0 auto;padding:2mm;font-family:Arial,sans-serif;font-size:9pt;color:#000;"
    "overflow-wrap:anywhere}"
    "@media print{@page{size:62mm auto;margin:0}html,body{width:62mm;margin:0}}"
    ".c{text-align:center}"
    ".logo{display:block;max-height:46px;max-width:50mm;margin:0 auto 3px}"
    ".hdr{font-size:8pt;font-weight:bold;text-transform:uppercase;letter-spacing:1.5px}"
    ".shop{font-size:13pt;font-weight:900}"
    ".biz{font-size:7.5pt}"
    ".badge{display:inline-block;margin-top:3px;padding:1px 6px;font-size:8pt;font-weight:900;"
    "color:#fff;background:#1976d2;border-radius:3px}"
    ".solid{border-top:2px solid #000;margin:4px 0}"
    ".dash{border-top:1px dashed #666;margin:4px 0}"
    ".row{display:flex;justify-content:space-between;gap:6px;font-size:9pt}"
    ".row>span:first-child{flex:none;white-space:nowrap}.row .wrap{text-align:right;max-width:60%}"
    "table{width:100%;border-collapse:collapse;table-layout:fixed}"
    "th{font-size:7.5pt;font-weight:bold;border-bottom:1px solid #000;text-align:left;padding:1px 0}"
    "td{font-size:8pt;vertical-align:top;padding:1px 0}"
    "th.q,td.q{text-align:center;width:8mm}th.n,td.n{text-align:right;width:14mm;white-space:nowrap}"
    ".sku{font-size:7pt;color:#666}.svc{font-size:6.5pt}"
    ".total{font-size:11pt;font-weight:900;border-top:2px solid #000;padding-top:3px;margin-top:3px}"
    ".total>span:first-child{flex:1 1 auto;white-space:normal}.total>span:last-child{white-space:nowrap}"
    ".words{font-size:7.5pt;font-style:italic;text-align:center;border-top:1px dashed #999;"
    "padding-top:3px;margin-top:3px}"
    ".paylater{font-size:10pt;font-weight:900;color:#b00;border:2px solid #b00;text-align:center;"
    "padding:3px;margin:4px 0}"
    ".booknote{font-size:7.5pt;font-style:italic;text-align:center;color:#666}"
    ".note{font-size:7.5pt}"
    ".sign{margin-top:14px;border-top:1px dashed #666;padding-top:4px;text-align:right}"
    ".sign-box{display:inline-block;text-align:center}"
    ".sign-img{display:block;max-height:42px;max-width:60mm;margin:0 auto}"
    ".sign-blank{height:30px}"
    ".sign-cap{min-width:30mm;border-top:1px solid #000;font-size:7.5pt;font-weight:bold}"
    ".footer{font-size:7.5pt;text-align:center;color:#444}";

// The stylesheet keeps the label on one line. Pass wrap for long values such as an address: it
// right-aligns them and holds them to 60% of the row.
void row(Html& h, std::string_view label, std::string_view value, bool bold = false, bool wrap = false) {
  h.raw("<div class=\"row\"><span>").text(label).raw("</span><span");
  if (wrap) h.raw(" class=\"wrap\"");
  h.raw(">");
  if (bold) h.raw("<b>");
  h.text(value);
  if (bold) h.raw("</b>");
  h.raw("</span></div>");
}

// Holds views and not copies, so the texts must live until thermalTop returns. A temporary built
// inside the call itself does.
struct ThermalParts {
  std::string_view title;       // <title>
  std::string_view heading;     // the line above the shop name
  bool bookingBadge = false;
};

// Opens the page, prints the centred shop block and ends with the solid line. Each roll builder
// must call it first, and thermalClose last, because the body and html tags opened here are closed
// there.
void thermalTop(Html& h, const ThermalParts& parts, const ReceiptConfig& c, std::string_view logo) {
  head(h, parts.title, kThermalCss);
  h.raw("<div class=\"c\">");
  if (const auto src = logoSource(c, logo)) image(h, src, "logo", "Logo");
  if (!parts.heading.empty()) h.raw("<div class=\"hdr\">").text(parts.heading).raw("</div>");
  h.raw("<div class=\"shop\">").text(c.shop_name).raw("</div>");
  businessLines(h, c, "biz");
  if (parts.bookingBadge) h.raw("<div class=\"badge\">BOOKING \u00B7 NOT YET BILLED</div>");
  h.raw("</div><div class=\"solid\"></div>");
}

void thermalParty(Html& h, const std::string& delivery, const CustomerDetails& customer) {
  // Rows without a value are left out, but the dashed line below is printed even when all of them
  // are missing, so the item table is always set apart.
  if (!delivery.empty()) row(h, "Delivery", formatDeliveryDate(delivery), true);
  if (!customer.name.empty()) row(h, "Customer", customer.name, true);
  if (!customer.phone.empty()) row(h, "Phone", customer.phone);
  if (!customer.address.empty()) row(h, "Address", customer.address, false, true);
  h.raw("<div class=\"dash\"></div>");
}

// The rate of a central or state half: 18 → "9", 5 → "2.5".
std::string halfRate(double rate) { return exporting::numberText(rate / 2); }

// The tax rows of a split, per rate: "CGST (9%)" and "SGST (9%)", or "IGST (18%)".
template <class Row>
void splitTaxRows(const gst::Split& split, Row row) {
  // The caller's row function does the printing, which lets the roll and the page share these
  // labels. An 18% rate within one state gives "CGST (9%)" and "SGST (9%)"; only the rate is
  // halved here, and the amounts are the split's own.
  for (const gst::TaxRow& r : split.byRate) {
    // Untaxed lines would add rows of zeros. A rate above 0 is kept even when its tax comes to 0.
    if (r.rate == 0 && r.tax == 0) continue;
    if (split.interState) {
      row("IGST (" + exporting::numberText(r.rate) + "%)", r.integrated);
    } else {
      row("CGST (" + halfRate(r.rate) + "%)", r.central);
      row("SGST (" + halfRate(r.rate) + "%)", r.state);
    }
  }
}

void thermalItems(Html& h, const std::vector<SaleLine>& items, std::string_view symbol,
                  bool withHsn = false) {
  h.raw("<table><thead><tr><th>Item</th><th class=\"q\">Qty</th><th class=\"n\">Price</th>"
        "<th class=\"n\">Amt</th></tr></thead><tbody>");
  for (const auto& line : items) {
    h.raw("<tr><td>");
    itemName(h, line);
    if (!line.sku.empty()) h.raw("<br><span class=\"sku\">SKU: ").text(line.sku).raw("</span>");
    // hsnOf is asked only when the code is wanted, and a line with no code gets no HSN/SAC row.
    if (const std::string hsn = withHsn ? gst::hsnOf(line) : ""; !hsn.empty()) {
      h.raw("<br><span class=\"sku\">HSN/SAC: ").text(hsn).raw("</span>");
    }
    h.raw("</td><td class=\"q\">").text(formatQuantity(line.quantity));
    h.raw("</td><td class=\"n\">").text(formatAmount(line.price, symbol));
    // This is price times quantity before the bill discount, which is why the subtotal printed
    // below adds the discount back.
    h.raw("</td><td class=\"n\">").text(formatAmount(line.price * line.quantity, symbol));
    h.raw("</td></tr>");
  }
  h.raw("</tbody></table><div class=\"dash\"></div>");
}

void thermalDiscount(Html& h, double discount, const std::string& reason, std::string_view symbol) {
  // Zero and negative discounts print nothing. Others get their minus in front of the symbol: 10
  // prints as "-₹10.00".
  if (discount <= 0) return;
  row(h, reason.empty() ? "Discount" : "Discount (" + reason + ")", "-" + formatAmount(discount, symbol));
}

void thermalTotal(Html& h, std::string_view label, double total, std::string_view symbol,
                  std::string_view currency) {
  h.raw("<div class=\"row total\"><span>").text(label).raw("</span><span>")
      .text(formatAmount(total, symbol)).raw("</span></div>");
  // The words are made from the same total as the figure above, so the two cannot differ in their
  // source.
  h.raw("<div class=\"words\"><b>In Words: </b>").text(words(total, currency)).raw("</div>");
  h.raw("<div class=\"dash\"></div>");
}

// Note, signature and footer each appear only when present or switched on. The closing tags are
// written in every case, so nothing may be appended after this.
void thermalClose(Html& h, const std::string& notes, const ReceiptConfig& c) {
  if (!notes.empty()) {
    h.raw("<div class=\"dash\"></div><div class=\"note\"><b>Note: </b>").text(notes).raw("</div>");
  }
  if (c.show_signature) signature(h, c);
  if (!c.footer.empty()) h.raw("<div class=\"dash\"></div><div class=\"footer\">").text(c.footer).raw("</div>");
  h.raw("</body></html>");
}

}  // namespace

// The split, when given, changes three places together: buyer and place of supply at the top,
// HSN/SAC codes under the items, and tax rows per rate in place of the single tax row. Pass null
// for a plain receipt.
std::string buildThermalInvoice(const PosTransaction& t, const ReceiptConfig& c, std::string_view logo,
                                const gst::Split* split) {
  Html h;
  const std::string& symbol = t.currency_symbol;
  // The configured header serves both as the page title and as the line above the shop name. When
  // it is empty that line is left out.
  thermalTop(h, {c.header, c.header, false}, c, logo);
  h.raw("<div class=\"row\"><span>Invoice#</span><span><b>").text(t.invoice_number).raw("</b></span></div>");
  row(h, "Date", t.date);
  row(h, "Time", t.time);
  if (split != nullptr) {
    if (!split->buyerGstin.empty()) row(h, "Buyer GSTIN", split->buyerGstin);
    row(h, "Place of Supply", gst::placeText(split->placeOfSupply), false, true);
  }
  thermalParty(h, t.delivery_date.value_or(""), t.customer);
  thermalItems(h, t.items, symbol, split != nullptr);
  const double discount = t.discount_amount.value_or(0);
  // The stored subtotal is already net of the discount. A bill of 100 with 10 off is stored as 90,
  // so adding 10 back prints 100.00, and the next row takes off 10.00.
  row(h, "Subtotal", formatAmount(t.subtotal + discount, symbol));
  thermalDiscount(h, discount, t.discount_reason.value_or(""), symbol);
  if (split != nullptr) {
    splitTaxRows(*split, [&](const std::string& label, double amount) {
      row(h, label, formatAmount(amount, symbol));
    });
  } else if (t.tax_enabled) {
    // Printed whenever tax was on for the sale, even at an amount of 0; the other documents leave
    // out a zero tax row.
    row(h, "Tax (" + exporting::numberText(t.tax_rate) + "%)", formatAmount(t.tax_amount, symbol));
  }
  thermalTotal(h, "TOTAL", t.total, symbol, t.currency);
  if (isPayLater(t)) {
    h.raw("<div class=\"paylater\">PAY LATER \u00B7 UNPAID</div>");
    // A pay-later bill shows what is still owed in place of the received and balance rows.
    row(h, "Amount Due", formatAmount(t.balance, symbol), true);
  } else {
    row(h, "Received (" + t.payment_mode + ")", formatAmount(t.received, symbol));
    // The balance is printed with its sign, where the page layout words a negative one as "Change"
    // and a positive one as "Due".
    row(h, "Balance", formatAmount(t.balance, symbol), true);
  }
  thermalClose(h, t.notes.value_or(""), c);
  return h.take();
}

std::string buildThermalBookingReceipt(const PageDocument& b, const ReceiptConfig& c, std::string_view logo) {
  Html h;
  const std::string& symbol = b.currency_symbol;
  // Kept in a named string because ThermalParts only holds a view of it.
  const std::string title = "Booking " + b.doc_number;
  thermalTop(h, {title, "Booking Receipt", true}, c, logo);
  h.raw("<div class=\"row\"><span>Booking #</span><span><b>").text(b.doc_number).raw("</b></span></div>");
  if (!b.doc_subtitle.empty()) row(h, "Reference", b.doc_subtitle);
  row(h, "Date", b.date);
  row(h, "Time", b.time);
  thermalParty(h, b.delivery_date, b.customer);
  thermalItems(h, b.items, symbol);
  // As on the invoice, the subtotal is net of the discount, which is added back for this row.
  row(h, "Subtotal", formatAmount(b.subtotal + b.discount_amount, symbol));
  thermalDiscount(h, b.discount_amount, b.discount_reason, symbol);
  if (b.tax_enabled && b.tax_amount > 0) {
    row(h, b.tax_label + " " + b.tax_rate_label, formatAmount(b.tax_amount, symbol));
  }
  thermalTotal(h, "ESTIMATED TOTAL", b.total, symbol, b.currency);
  // The booking note is printed from the constant here and not from footer_text, and thermalClose
  // can still add the shop's footer after it.
  h.raw("<div class=\"booknote\">").text(kBookingNote).raw("</div>");
  thermalClose(h, b.notes, c);
  return h.take();
}

// A credit note on the roll: `doc_number` is the note's number, `doc_subtitle` cites the
// invoice it returns goods against, `payment` says how the refund was paid.
std::string buildThermalCreditNote(const PageDocument& n, const ReceiptConfig& c, std::string_view logo) {
  Html h;
  const std::string& symbol = n.currency_symbol;
  thermalTop(h, {"Credit Note " + n.doc_number, "CREDIT NOTE", false}, c, logo);
  h.raw("<div class=\"row\"><span>Credit Note#</span><span><b>").text(n.doc_number).raw("</b></span></div>");
  if (!n.doc_subtitle.empty()) h.raw("<div class=\"note\">").text(n.doc_subtitle).raw("</div>");
  row(h, "Date", n.date);
  row(h, "Time", n.time);
  // The empty delivery text keeps a delivery row off the credit note.
  thermalParty(h, "", n.customer);
  thermalItems(h, n.items, symbol);
  row(h, "Subtotal", formatAmount(n.subtotal + n.discount_amount, symbol));
  thermalDiscount(h, n.discount_amount, n.discount_reason, symbol);
  if (n.tax_enabled && n.tax_amount > 0) {
    row(h, n.tax_label + " " + n.tax_rate_label, formatAmount(n.tax_amount, symbol));
  }
  thermalTotal(h, "REFUND", n.total, symbol, n.currency);
  // The refund row repeats the total of the note and takes only the mode from the payment, so it
  // is skipped when no payment is set.
  if (n.payment) row(h, "Refunded (" + n.payment->mode + ")", formatAmount(n.total, symbol), true);
  thermalClose(h, n.notes, c);
  return h.take();
}

// ---- A5 / A4 ----

namespace {

// These rules suit both paper sizes. Sheet size, padding and base font size come from pageRules,
// which is written after them.
constexpr std::string_view kPageCss =
    "html{margin:0}"
    "body{margin:0;font-family:Arial,Helvetica,sans-serif;color:#000;line-height:1.35;"
    "overflow-wrap:break-word}"
    ".head{display:flex;justify-content:space-between;gap:12px;border-bottom:2px solid #000;"
    "padding-bottom:8px;margin-bottom:8px}"
    ".brand{display:flex;gap:10px;align-items:flex-start;min-width:0}"
    ".logo{max-height:60px;max-width:60mm}"
    ".shop{font-size:18pt;font-weight:900;line-height:1.15}"
    ".biz{font-size:9pt;color:#444}"
    ".doc{text-align:right;min-width:42%}"
    ".doc-title{font-size:13pt;font-weight:900}"
    ".doc-no{font-size:11pt;font-weight:bold}"
    ".meta{font-size:9pt;color:#444}"
    ".banner{display:inline-block;margin-top:4px;padding:2px 8px;color:#fff;font-weight:bold;"
    "font-size:9pt;border-radius:3px}"
    ".parties{display:flex;justify-content:space-between;gap:12px;border-bottom:1px solid #ddd;"
    "padding-bottom:8px;margin-bottom:8px}"
    ".pay{text-align:right}"
    ".lbl{font-size:8pt;font-weight:bold;text-transform:uppercase;color:#777;letter-spacing:.5px}"
    ".party{font-size:11pt;font-weight:bold}"
    ".owed{font-weight:bold;color:#b00}"
    "table.items{width:100%;border-collapse:collapse;margin-bottom:8px}"
    ".items th{font-size:9pt;font-weight:bold;background:#f5f5f5;border-bottom:2px solid #000;"
    "padding:4px 6px;text-align:left}"
    ".items td{border-bottom:1px solid #e3e3e3;padding:4px 6px;vertical-align:top}"
    ".items .pos{text-align:center;width:7%}.items .qty{text-align:center}"
    ".items .num{text-align:right}.items .amt{text-align:right;font-weight:600}"
    ".items th,.items .qty,.items .num,.items .amt,.items .sku{white-space:nowrap}"
    ".sku{font-family:monospace;font-size:9pt}.desc{font-size:8pt;color:#777}"
    ".svc{font-size:8pt}"
    ".star{color:#b06a00;font-weight:bold}"
    "table.totals{width:46%;margin-left:auto;border-collapse:collapse;font-size:10pt}"
    ".totals td{padding:2px 6px}.totals td:last-child{text-align:right}"
    ".totals .grand td{font-size:13pt;font-weight:900;border-top:2px solid #000;padding-top:4px}"
    ".words{font-size:9pt;font-style:italic;text-align:right;color:#444;margin-top:4px}"

    ".custom{font-size:8pt;color:#b06a00;text-align:right}"
    ".note{font-size:9pt;background:#fff8e1;border-left:3px solid #fcc419;padding:6px 8px;margin-top:8px}"
    ".foot{display:flex;justify-content:space-between;align-items:flex-end;gap:12px;margin-top:18px}"
    ".terms{font-size:8.5pt;color:#666;max-width:55%}"
    ".sign{min-width:55mm;text-align:center}"
    ".sign-box{display:inline-block}"
    ".sign-img{display:block;max-height:46px;max-width:55mm;margin:0 auto}"
    ".sign-blank{height:36px}"
    ".sign-cap{min-width:48mm;border-top:1px solid #000;font-size:9pt;font-weight:bold}";

// Only a document with the GST split carries these, so every other document stays as it was.
constexpr std::string_view kGstCss =
    "<style>table.gst{width:100%;border-collapse:collapse;margin-top:8px;font-size:8.5pt}"
    ".gst th{font-weight:bold;background:#f5f5f5;border-bottom:1px solid #000;padding:2px 6px;text-align:left}"
    ".gst td{border-bottom:1px solid #e3e3e3;padding:2px 6px}.gst .num{text-align:right;white-space:nowrap}"
    ".gst .sum td{font-weight:bold;border-top:1px solid #000}</style>";

// Only "A4" selects A4 in the caller, so any other paper id prints as A5.
void pageRules(Html& h, bool a4) {
  // The paper's own margins are zero; the body carries the inner margins.
  if (a4) {
    // The shared styles set border-box sizing, so the padding counts inside the width: 210 mm less
    // twice 16 mm leaves 178 mm for content, and on A5 148 mm less twice 11 mm leaves 126 mm.
    h.raw("<style>@page{size:A4 portrait;margin:0}body{width:210mm;padding:14mm 16mm;font-size:11pt}</style>");
  } else {
    h.raw("<style>@page{size:A5 portrait;margin:0}body{width:148mm;padding:9mm 11mm;font-size:9.5pt}</style>");
  }
}

void paymentBlock(Html& h, const DocumentPayment& p, std::string_view symbol) {
  h.raw("<div class=\"pay\"><div class=\"lbl\">Payment</div><div class=\"party\">")
      .text(p.payLater ? "Pay Later" : p.mode).raw("</div>");
  // A pay-later sale shows just what is outstanding; the amount received is not printed for it.
  if (p.payLater) {
    h.raw("<div class=\"owed\">Outstanding: ").text(formatAmount(p.balance, symbol)).raw("</div>");
  } else {
    h.raw(p.refund ? "<div>Refunded: " : "<div>Received: ").text(formatAmount(p.received, symbol)).raw("</div>");
    // A negative balance is money handed back: for 80 paid with 100 it is -20 and prints as
    // "Change" of 20.00. A positive one is still owed, and at 0 neither line appears.
    if (p.balance < 0) h.raw("<div>Change: ").text(formatAmount(-p.balance, symbol)).raw("</div>");
    if (p.balance > 0) h.raw("<div>Due: ").text(formatAmount(p.balance, symbol)).raw("</div>");
  }
  h.raw("</div>");
}

void totalsRow(Html& h, std::string_view label, std::string_view value, bool grand = false) {
  h.raw(grand ? "<tr class=\"grand\"><td>" : "<tr><td>").text(label).raw("</td><td>").text(value).raw("</td></tr>");
}

// The summary a tax invoice closes with: taxable value and each tax per HSN/SAC code and rate.
void taxSummary(Html& h, const gst::Split& split, std::string_view symbol) {
  // The same function writes the body rows and the sum row, so their cells stay in step with the
  // header. Within one state a row has six cells, with CGST and SGST; between states it has five,
  // with IGST alone.
  const auto cells = [&](const gst::TaxRow& r, std::string_view first, std::string_view rate) {
    h.raw("<td>").text(first).raw("</td><td class=\"num\">").text(rate).raw("</td><td class=\"num\">")
        .text(formatAmount(r.taxable, symbol)).raw("</td>");
    const auto amount = [&](double v) { h.raw("<td class=\"num\">").text(formatAmount(v, symbol)).raw("</td>"); };
    if (split.interState) {
      amount(r.integrated);
    } else {
      amount(r.central);
      amount(r.state);
    }
    amount(r.tax);
  };
  h.raw("<table class=\"gst\"><thead><tr><th>HSN/SAC</th><th class=\"num\">Rate</th>"
        "<th class=\"num\">Taxable Value</th>");
  h.raw(split.interState ? "<th class=\"num\">IGST</th>" : "<th class=\"num\">CGST</th><th class=\"num\">SGST</th>");
  h.raw("<th class=\"num\">Total Tax</th></tr></thead><tbody>");
  // These rows are per code and rate, unlike the byRate rows in the totals, so one rate can appear
  // here several times.
  for (const gst::TaxRow& r : split.rows) {
    h.raw("<tr>");
    cells(r, r.hsn.empty() ? "\u2014" : r.hsn, exporting::numberText(r.rate) + "%");
    h.raw("</tr>");
  }
  h.raw("<tr class=\"sum\">");
  // The sum row spans different rates, so its rate cell stays empty.
  cells(split.total, "Total", "");
  h.raw("</tr></tbody></table>");
}

}  // namespace

// The document's optional parts steer the layout: a GST split adds the place of supply, the
// HSN/SAC column and the tax summary, and a payment adds its block and changes the name of the
// total. The blocks are written strictly from top to bottom, and the div and table tags opened in
// one statement are often closed in a later one.
std::string buildPageDocument(const PageDocument& d, const ReceiptConfig& c, std::string_view paperId,
                              std::string_view logo) {
  Html h;
  const std::string& symbol = d.currency_symbol;
  head(h, d.doc_title + " " + d.doc_number, kPageCss);
  pageRules(h, paperId == "A4");
  if (d.gst) h.raw(kGstCss);

  // Header band: business on the left, the document's identity on the right.
  h.raw("<div class=\"head\"><div class=\"brand\">");
  if (const auto src = logoSource(c, logo)) image(h, src, "logo", "Logo");
  h.raw("<div><div class=\"shop\">").text(c.shop_name).raw("</div>");
  businessLines(h, c, "biz");
  h.raw("</div></div><div class=\"doc\"><div class=\"doc-title\">").text(d.doc_title).raw("</div>");
  h.raw("<div class=\"doc-no\"># ").text(d.doc_number).raw("</div>");
  h.raw("<div class=\"meta\">").text(d.date).raw(" \u00B7 ").text(d.time).raw("</div>");
  if (!d.delivery_date.empty()) {
    h.raw("<div class=\"meta\"><b>Delivery: </b>").text(formatDeliveryDate(d.delivery_date)).raw("</div>");
  }
  if (!d.doc_subtitle.empty()) h.raw("<div class=\"meta\">").text(d.doc_subtitle).raw("</div>");
  if (d.banner) {
    // The colour is escaped as well, since it sits inside a quoted attribute.
    h.raw("<div class=\"banner\" style=\"background:").text(d.banner->color).raw("\">")
        .text(d.banner->text).raw("</div>");
  }
  h.raw("</div></div>");

  // Parties band.
  h.raw("<div class=\"parties\"><div><div class=\"lbl\">Bill To</div><div class=\"party\">")
      .text(d.customer.name.empty() ? "\u2014" : d.customer.name).raw("</div>");
  if (!d.customer.phone.empty()) h.raw("<div>Ph: ").text(d.customer.phone).raw("</div>");
  if (!d.customer.address.empty()) h.raw("<div>").text(d.customer.address).raw("</div>");
  if (d.gst) {
    if (!d.gst->buyerGstin.empty()) h.raw("<div>GSTIN: ").text(d.gst->buyerGstin).raw("</div>");
    h.raw("<div>Place of Supply: ").text(gst::placeText(d.gst->placeOfSupply)).raw("</div>");
  }
  h.raw("</div>");
  if (d.payment) paymentBlock(h, *d.payment, symbol);
  h.raw("</div>");

  // Items.
  h.raw("<table class=\"items\"><thead><tr><th class=\"pos\">#</th><th>Item</th>");
  // This heading and the cell written in the loop below must hang on the same condition, or the
  // columns shift against their titles.
  if (d.gst) h.raw("<th>HSN/SAC</th>");
  h.raw("<th>SKU</th><th class=\"qty\">Qty</th><th class=\"num\">Unit Price</th><th class=\"num\">Amount</th>"
        "</tr></thead><tbody>");
  // Remembers whether any line carried a star, so that the footnote after the totals appears only
  // when there is one to explain.
  bool customPrice = false;
  int position = 0;
  for (const auto& line : d.items) {
    h.raw("<tr><td class=\"pos\">").text(std::to_string(++position)).raw("</td><td>");
    itemName(h, line);
    if (!line.description.empty()) h.raw("<div class=\"desc\">").text(line.description).raw("</div>");
    if (d.gst) {
      const std::string hsn = gst::hsnOf(line);
      // A dash fills a missing code, so that the cell does not look forgotten; the SKU cell does
      // the same.
      h.raw("</td><td class=\"sku\">").text(hsn.empty() ? "\u2014" : hsn);
    }
    h.raw("</td><td class=\"sku\">").text(line.sku.empty() ? "\u2014" : line.sku);
    h.raw("</td><td class=\"qty\">").text(formatQuantity(line.quantity));
    h.raw("</td><td class=\"num\">").text(formatAmount(line.price, symbol));
    // The flag is optional, and a line without it counts as having its normal price.
    if (line.price_overridden.value_or(false)) {
      customPrice = true;
      h.raw("<span class=\"star\" title=\"custom price\">*</span>");
    }
    h.raw("</td><td class=\"amt\">").text(formatAmount(line.price * line.quantity, symbol)).raw("</td></tr>");
  }
  h.raw("</tbody></table>");

  // Totals.
  h.raw("<table class=\"totals\"><tbody>");
  // The subtotal is held net of the discount: 90 with 10 off prints as 100.00, followed by -10.00.
  totalsRow(h, "Subtotal", formatAmount(d.subtotal + d.discount_amount, symbol));
  if (d.discount_amount > 0) {
    totalsRow(h, d.discount_reason.empty() ? "Discount" : "Discount (" + d.discount_reason + ")",
              "-" + formatAmount(d.discount_amount, symbol));
  }
  // The split wins over the single tax row, so the same tax is never listed twice. Without a split
  // the row needs tax switched on and an amount above 0.
  if (d.gst) {
    splitTaxRows(*d.gst, [&](const std::string& label, double amount) {
      totalsRow(h, label, formatAmount(amount, symbol));
    });
  } else if (d.tax_enabled && d.tax_amount > 0) {
    totalsRow(h, d.tax_label + " " + d.tax_rate_label, formatAmount(d.tax_amount, symbol));
  }
  // The name tells the three kinds apart: "REFUND" when the payment is a refund, "TOTAL" for any
  // other payment, and "ESTIMATED TOTAL" when there is no payment, as on a booking.
  totalsRow(h, d.payment ? (d.payment->refund ? "REFUND" : "TOTAL") : "ESTIMATED TOTAL", formatAmount(d.total, symbol), true);
  h.raw("</tbody></table>");
  if (d.gst) taxSummary(h, *d.gst, symbol);
  h.raw("<div class=\"words\"><b>In Words: </b>").text(words(d.total, d.currency)).raw("</div>");
  if (customPrice) h.raw("<div class=\"custom\">* custom price applied</div>");
  if (!d.notes.empty()) h.raw("<div class=\"note\"><b>Note: </b>").text(d.notes).raw("</div>");

  // Footer band: terms on the left, signature on the right.
  h.raw("<div class=\"foot\"><div class=\"terms\">").text(d.footer_text.empty() ? c.footer : d.footer_text)
      .raw("</div>");
  // The terms block is written even when its text is empty, so the signature keeps its place on
  // the right.
  if (c.show_signature) signature(h, c);
  h.raw("</div></body></html>");
  return h.take();
}

}  // namespace qv::pos
