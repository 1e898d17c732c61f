/*
 * Checks the printed sale, booking and GST documents by building their HTML and searching it for
 * expected and forbidden fragments. Sale tests alter a fixed cash sale and print it as thermal, A5
 * and A4, the thermal receipt straight from the transaction and the pages through the document
 * view. Booking tests go through a fixture whose totals are recomputed from cart lines. The GST
 * tests load sales from fixture files, first comparing whole documents byte for byte with the
 * split off, then checking rows and summary totals with it on. Wording and markup are both part of
 * what is pinned, so a change to a label or tag in a builder shows up here.
 */
#include "core/pos/documents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/pos/rounding.h"

namespace qv::pos {
namespace {

// A plain substring search over the whole document, style rules included. Expected fragments
// therefore often carry neighbouring markup, such as a closing tag, to tie the text to its place.
bool has(const std::string& html, std::string_view text) { return html.find(text) != std::string::npos; }

// Fields not set here, such as the SKU, description and tax rate, keep their defaults, and tests
// fill them in when they need them.
SaleLine line(std::string name, double price, double quantity, std::string kind = "product") {
  SaleLine l;
  // Has to come before the move on the next line, which leaves `name` with an unspecified value.
  l.id = name + "-id";
  l.name = std::move(name);
  l.icon = "\U0001F4E6";
  l.price = price;
  l.quantity = quantity;
  l.kind = std::move(kind);
  return l;
}

// A cash sale of 450.00 (2 × 150 + 1 × 150 service), 500 received.
PosTransaction cashSale() {
  PosTransaction t;
  t.id = "3f2a9c1e-0000-4000-8000-000000000001";
  t.invoice_number = "20250102-INV-0007";
  t.date = "02/01/2025";
  t.time = "14:05:09";
  t.items = {line("Mug", 150, 2), line("Engraving", 150, 1, "service")};
  t.subtotal = 450;
  t.total = 450;
  t.received = 500;
  // Total minus received, 450 - 500 = -50: a negative balance is change to hand back, a positive
  // one is still owed.
  t.balance = -50;
  t.total_qty = 3;
  t.payment_mode = "Cash";
  t.customer = {"Ravi", "9876543210", "12 MG Road", {}};
  return t;
}

struct Printed {
  std::string thermal, a5, a4;
};

// Only the page documents see `tax`; the thermal receipt gets its tax figures from the transaction
// alone. No receipt configuration goes to saleDocument and no split to the thermal builder, so
// these prints never show the GST split.
Printed printAll(const PosTransaction& t, const ReceiptConfig& c = {}, const TaxSettings& tax = {},
                 std::string_view logo = "") {
  const PageDocument d = saleDocument(t, tax);
  return {buildThermalInvoice(t, c, logo), buildPageDocument(d, c, "A5", logo), buildPageDocument(d, c, "A4", logo)};
}

// Looks for the raw markup being gone and the escaped text being there, since dropping the text
// altogether would pass the first check. The exact escaped form also rules out double escaping,
// where "<" would end up as "&amp;lt;".
TEST(DocumentText, EveryInsertedTextIsEscaped) {
  PosTransaction t = cashSale();
  t.customer.name = "<script>alert(\"x\")</script> & 'Co'";
  t.notes = "<b>not bold</b>";
  t.items[0].name = "Cup <i>";
  ReceiptConfig c;
  c.shop_name = "Tea & <Cakes>";
  const auto p = printAll(t, c);
  for (const auto& html : {p.thermal, p.a5, p.a4}) {
    EXPECT_FALSE(has(html, "<script>"));
    EXPECT_FALSE(has(html, "<b>not bold"));
    EXPECT_FALSE(has(html, "Cup <i>"));
    EXPECT_TRUE(has(html, "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;Co&#39;"));
    EXPECT_TRUE(has(html, "Tea &amp; &lt;Cakes&gt;"));
  }
}

// The prefix is matched in any letter case after trimming, but the source keeps its own case in
// the result. A data URL must be an image, and a bare "logo.png" is refused because it starts with
// neither "./" nor "/".
TEST(DocumentText, ImageSourcesOnlyFromAcceptedPrefixes) {
  const struct {
    const char* source;
    std::optional<std::string> expected;
  } cases[] = {
      {"  data:image/png;base64,AAAA ", "data:image/png;base64,AAAA"},
      {"DATA:IMAGE/svg+xml,<svg/>", "DATA:IMAGE/svg+xml,<svg/>"},
      {"https://example.test/logo.png", "https://example.test/logo.png"},
      {"HTTP://example.test/l.png", "HTTP://example.test/l.png"},
      {"./logo.png", "./logo.png"},
      {"/assets/logo.png", "/assets/logo.png"},
      {"javascript:alert(1)", std::nullopt},
      {"data:text/html,<script>", std::nullopt},
      {"logo.png", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(safeImageSource(c.source), c.expected) << c.source;

  // The logo passes through the same filter inside the builders, and `show_logo` suppresses even
  // an acceptable source.
  ReceiptConfig config;
  EXPECT_TRUE(has(printAll(cashSale(), config, {}, "data:image/png;base64,AAAA").a4, "src=\"data:image/png;base64,AAAA\""));
  EXPECT_FALSE(has(printAll(cashSale(), config, {}, "javascript:alert(1)").thermal, "<img"));
  config.show_logo = false;
  EXPECT_FALSE(has(printAll(cashSale(), config, {}, "data:image/png;base64,AAAA").thermal, "<img"));
}

TEST(DocumentText, AmountsQuantitiesAndDates) {
  EXPECT_EQ(formatAmount(1250.5, "\u20B9"), "\u20B91250.50");
  EXPECT_EQ(formatAmount(-50, "\u20B9"), "\u20B9-50.00");
  EXPECT_EQ(formatAmount(1234567.891, "$"), "$1234567.89");
  EXPECT_EQ(formatQuantity(2), "2");
  EXPECT_EQ(formatQuantity(1.5), "1.50");
  // 0.125 is exact in binary and so a true tie at two decimals: this pins rounding away from zero,
  // where round-half-to-even would give 0.12.
  EXPECT_EQ(formatQuantity(0.125), "0.13");
  EXPECT_EQ(formatDeliveryDate("2025-01-15"), "15/01/2025");
  // Text that is not a YYYY-MM-DD date is printed as it was typed.
  EXPECT_EQ(formatDeliveryDate("next Friday"), "next Friday");
}

// The thermal receipt prints the signed balance, while the pages turn the sign into a word and
// print the amount without it: 450 - 500 = -50 becomes "Change: ₹50.00", and 450 - 400 = 50
// becomes "Due: ₹50.00". A zero balance gets no such line on the pages.
TEST(SaleDocuments, ChangeDueAndExactPayment) {
  const struct {
    double received;
    const char* thermalBalance;
    const char* pageLine;  // nullptr: neither Change nor Due
  } cases[] = {
      {500, "\u20B9-50.00", "Change: \u20B950.00"},
      {400, "\u20B950.00", "Due: \u20B950.00"},
      {450, "\u20B90.00", nullptr},
  };
  for (const auto& c : cases) {
    PosTransaction t = cashSale();
    t.received = c.received;
    // The stored balance has to follow the changed payment, because cashSale() leaves it at -50.
    t.balance = roundMoney(t.total - c.received);
    const auto p = printAll(t);
    EXPECT_TRUE(has(p.thermal, "Received (Cash)"));
    EXPECT_TRUE(has(p.thermal, std::string("<span>Balance</span><span><b>") + c.thermalBalance)) << c.received;
    for (const auto& page : {p.a5, p.a4}) {
      if (c.pageLine) EXPECT_TRUE(has(page, c.pageLine)) << c.received;
      else EXPECT_FALSE(has(page, "Change: ") || has(page, "Due: ")) << c.received;
      EXPECT_TRUE(has(page, "TOTAL</td>"));
    }
  }
}

TEST(SaleDocuments, PayLaterBannerAndAmountDue) {
  PosTransaction t = cashSale();
  t.payment_mode = "Pay Later";  // the mode alone marks it, even without the flag
  t.received = 0;
  t.balance = 450;
  const auto p = printAll(t);
  EXPECT_TRUE(has(p.thermal, "PAY LATER \u00B7 UNPAID"));
  EXPECT_TRUE(has(p.thermal, "Amount Due"));
  EXPECT_FALSE(has(p.thermal, "Received ("));
  for (const auto& page : {p.a5, p.a4}) {
    EXPECT_TRUE(has(page, "background:#b00\">PAY LATER \u00B7 UNPAID"));
    EXPECT_TRUE(has(page, "Outstanding: \u20B9450.00"));
    // The pages keep the plain TOTAL row for an unpaid sale, unlike the thermal receipt with its
    // "Amount Due". The leading ">" keeps a longer label that merely ends in TOTAL from matching.
    EXPECT_TRUE(has(page, ">TOTAL</td>"));
    EXPECT_FALSE(has(page, "Received: "));
  }
  // An ordinary cash sale is the control: the banner text must not appear anywhere in it.
  EXPECT_FALSE(has(printAll(cashSale()).a4, "PAY LATER"));
}

// The thermal receipt prints a fixed "Tax" label and the pages the label from the settings, so the
// same sale is searched for under two names. The rate comes from the sale in both.
TEST(SaleDocuments, TaxRowConditions) {
  TaxSettings tax;
  tax.enabled = true;
  tax.label = "GST";
  const struct {
    bool enabled;
    double amount;
    bool thermalRow, pageRow;
  } cases[] = {
      {false, 0, false, false},
      {true, 0, true, false},  // thermal prints the rate with 0.00; the pages print nothing
      {true, 81, true, true},
  };
  for (const auto& c : cases) {
    PosTransaction t = cashSale();
    t.tax_enabled = c.enabled;
    t.tax_rate = c.enabled ? 18 : 0;
    t.tax_amount = c.amount;
    const auto p = printAll(t, {}, tax);
    EXPECT_EQ(has(p.thermal, "Tax (18%)"), c.thermalRow) << c.enabled << c.amount;
    if (c.thermalRow) EXPECT_TRUE(has(p.thermal, "Tax (18%)</span><span>" + formatAmount(c.amount, "\u20B9")));
    EXPECT_EQ(has(p.a4, "GST (18%)"), c.pageRow);
    EXPECT_EQ(has(p.a5, "GST (18%)"), c.pageRow);
  }
  // With an empty label the pages fall back to "Tax", and a fractional rate prints as 12.5,
  // without padding to two decimals.
  tax.label = "";
  PosTransaction t = cashSale();
  t.tax_enabled = true;
  t.tax_rate = 12.5;
  t.tax_amount = 10;
  EXPECT_TRUE(has(printAll(t, {}, tax).a4, ">Tax (12.5%)</td>"));
}

// Each paper carries different line details: the thermal receipt shows the SKU but leaves out the
// description, which the A4 page prints. The service tag appears on both.
TEST(SaleDocuments, LinesServiceTagCustomPriceAndQuantities) {
  PosTransaction t = cashSale();
  t.items[0].quantity = 1.5;
  t.items[0].sku = "MUG-01";
  t.items[0].description = "Stoneware, 350 ml";
  auto p = printAll(t);
  EXPECT_TRUE(has(p.thermal, "Engraving<span class=\"svc\">SVC</span>"));
  EXPECT_TRUE(has(p.a4, "Engraving<span class=\"svc\">SVC</span>"));
  EXPECT_FALSE(has(p.thermal, "Mug<span class=\"svc\">"));
  EXPECT_TRUE(has(p.thermal, ">1.50<"));
  EXPECT_TRUE(has(p.a4, ">1.50<"));
  EXPECT_TRUE(has(p.thermal, ">1<"));
  EXPECT_TRUE(has(p.thermal, "SKU: MUG-01"));
  EXPECT_TRUE(has(p.a4, "Stoneware, 350 ml"));
  EXPECT_FALSE(has(p.thermal, "Stoneware"));
  EXPECT_FALSE(has(p.a4, "custom price applied"));

  // A single overridden line is enough to bring in both the asterisk beside the price and the
  // footnote explaining it, on the pages only.
  t.items[1].price_overridden = true;
  p = printAll(t);
  EXPECT_TRUE(has(p.a4, "title=\"custom price\">*</span>"));
  EXPECT_TRUE(has(p.a5, "* custom price applied"));
  EXPECT_FALSE(has(p.thermal, "custom price"));
}

TEST(SaleDocuments, BusinessLinesDiscountWordsSignatureAndFooter) {
  PosTransaction t = cashSale();
  t.discount_amount = 19.6;
  t.discount_reason = "Regular";
  // The stored subtotal is already net of the discount, so the printed one adds it back: 176.40 +
  // 19.60 = 196.00. The lines still add up to 450, which shows that the totals are taken from the
  // transaction and not summed again when printing.
  t.subtotal = 176.4;
  t.total = 176.4;
  ReceiptConfig c;
  c.gstin = "29ABCDE1234F1Z5";
  c.show_phone = false;
  c.show_signature = true;
  // An empty label falls back to "Authorized Signature", and without a signature image a blank
  // space is left for signing.
  c.signature_label = "";
  const auto p = printAll(t, c);
  for (const auto& html : {p.thermal, p.a4}) {
    EXPECT_FALSE(has(html, "GSTIN: "));  // off unless show_gst
    EXPECT_FALSE(has(html, "Ph: +91"));
    EXPECT_TRUE(has(html, "Shop Address"));
    EXPECT_TRUE(has(html, "\u20B9196.00"));  // subtotal before the discount
    EXPECT_TRUE(has(html, "Discount (Regular)"));
    EXPECT_TRUE(has(html, "-\u20B919.60"));
    EXPECT_TRUE(has(html, "Rupees One Hundred Seventy Six and Forty Paise Only"));
    EXPECT_TRUE(has(html, "Authorized Signature"));
    EXPECT_TRUE(has(html, "sign-blank"));
    EXPECT_TRUE(has(html, "Thank you for your business!"));
    EXPECT_TRUE(has(html, "print-color-adjust:exact"));
  }
  c.show_gst = true;
  c.signature_image = "javascript:x";  // refused: the blank space stays
  EXPECT_TRUE(has(printAll(t, c).thermal, "GSTIN: 29ABCDE1234F1Z5"));
  EXPECT_TRUE(has(printAll(t, c).a5, "sign-blank"));
}

// Each expected rule is one unbroken string, so paper size, margin, width, padding and font size
// are checked together and in order. The "letter" case compares the entire document with the A5
// one, not just its style.
TEST(SaleDocuments, PageRulesDifferOnlyBySize) {
  const auto p = printAll(cashSale());
  EXPECT_TRUE(has(p.a4, "size:A4 portrait;margin:0}body{width:210mm;padding:14mm 16mm;font-size:11pt"));
  EXPECT_TRUE(has(p.a5, "size:A5 portrait;margin:0}body{width:148mm;padding:9mm 11mm;font-size:9.5pt"));
  EXPECT_EQ(buildPageDocument(saleDocument(cashSale(), {}), {}, "letter", ""), p.a5);
  EXPECT_TRUE(has(p.a4, "<title>TAX INVOICE 20250102-INV-0007</title>"));
  EXPECT_TRUE(has(p.thermal, "<title>Tax Invoice</title>"));
  EXPECT_TRUE(has(p.thermal, "size:62mm auto"));
}

// A booking of 2 × 80 and 3 × 12 with a 10 % discount, printed from the cart.
struct BookingFixture {
  // The BookingPrint made in document() refers to this booking and to `lines` without copying
  // them, so both must stay alive until bookingDocument returns.
  Booking booking;
  std::vector<SaleLine> lines{line("Tea", 80, 2), line("Bun", 12, 3)};
  BookingFixture() {
    booking.id = "a1b2c3d4-e5f6-4000-8000-000000000000";
    booking.name = "Table 4";
    booking.notes = "";
    booking.customer = {"Asha", "", "", {}};
  }
  PageDocument document(const TaxSettings& tax, const std::string& number = "") {
    // Overwrites the number on every call, so a call without one clears what an earlier call set.
    booking.booking_number = number;
    // The values follow the field order of BookingPrint: discount value, mode and reason, then the
    // cart's delivery date, the printed date and the time. The reason is padded with spaces to
    // show the trimming, and the cart's date gets used because the booking has none.
    return bookingDocument({booking, lines, "10", "pct", "  loyal ", "2025-02-01", "03/01/2025", "10:00:00"},
                           tax, AppSettings{});
  }
};

TEST(BookingDocuments, RecomputedTotalsNumberAndMarkers) {
  BookingFixture f;
  const PageDocument d = f.document({});
  // Without a booking number, the first eight characters of the id are printed in capitals.
  EXPECT_EQ(d.doc_number, "A1B2C3D4");
  // The lines come to 2 × 80 + 3 × 12 = 196, less 10 % (19.60) leaves 176.40. EXPECT_EQ compares
  // doubles exactly, so the recomputed amounts must come out as the very doubles these literals
  // stand for.
  EXPECT_EQ(d.subtotal, 176.4);
  EXPECT_EQ(d.discount_amount, 19.6);
  EXPECT_EQ(d.total, 176.4);
  EXPECT_EQ(d.discount_reason, "loyal");
  EXPECT_EQ(d.delivery_date, "2025-02-01");
  EXPECT_EQ(d.date, "03/01/2025");

  const std::string a4 = buildPageDocument(d, {}, "A4", "");
  EXPECT_TRUE(has(a4, "doc-title\">BOOKING<"));
  EXPECT_TRUE(has(a4, "# A1B2C3D4"));
  EXPECT_TRUE(has(a4, "Table 4"));
  EXPECT_TRUE(has(a4, "background:#1976d2\">BOOKING \u00B7 NOT YET BILLED"));
  EXPECT_TRUE(has(a4, ">ESTIMATED TOTAL</td><td>\u20B9176.40"));
  EXPECT_TRUE(has(a4, "terms\">This is a booking confirmation only."));
  // On the page the booking note takes the place of the shop's thank-you footer; the thermal
  // booking receipt below prints both.
  EXPECT_FALSE(has(a4, "Thank you for your business!"));
  EXPECT_FALSE(has(a4, "Payment</div>"));
  EXPECT_TRUE(has(a4, "Delivery: </b>01/02/2025"));

  const std::string thermal = buildThermalBookingReceipt(f.document({}, "BKG-20250103-002"), {}, "");
  EXPECT_TRUE(has(thermal, "<title>Booking BKG-20250103-002</title>"));
  EXPECT_TRUE(has(thermal, "hdr\">Booking Receipt<"));
  EXPECT_FALSE(has(thermal, "Tax Invoice"));
  EXPECT_TRUE(has(thermal, "badge\">BOOKING \u00B7 NOT YET BILLED"));
  EXPECT_TRUE(has(thermal, "<span>Reference</span><span>Table 4"));
  EXPECT_TRUE(has(thermal, "ESTIMATED TOTAL"));
  EXPECT_TRUE(has(thermal, "booknote\">This is a booking confirmation only."));
  EXPECT_FALSE(has(thermal, "Received ("));
  EXPECT_TRUE(has(thermal, "Thank you for your business!"));
}

TEST(BookingDocuments, TaxRateLabelUniformInclusiveOrMixed) {
  BookingFixture f;
  TaxSettings tax;
  tax.enabled = true;
  EXPECT_EQ(f.document(tax).tax_rate_label, "(18%)");
  tax.inclusive = true;
  EXPECT_EQ(f.document(tax).tax_rate_label, "(18%) incl.");
  // A line's own rate takes precedence over the default, even when it is 0. The lines now stand at
  // 18 and 0, so no single rate can be named, and the "incl." suffix goes as well.
  f.lines[1].tax_rate = 0;
  EXPECT_EQ(f.document(tax).tax_rate_label, "(mixed)");
  const std::string thermal = buildThermalBookingReceipt(f.document(tax), {}, "");
  EXPECT_TRUE(has(thermal, "GST (mixed)"));
  tax.enabled = false;
  const auto off = f.document(tax);
  EXPECT_EQ(off.tax_rate_label, "");
  EXPECT_FALSE(has(buildThermalBookingReceipt(off, {}, ""), "GST"));
}

// ---- the GST split ----

std::string fixtureText(const std::string& name) {
  // Binary mode keeps line endings untouched, which a byte comparison needs. A file that cannot be
  // opened yields an empty string, not an error.
  std::ifstream in(std::string(QV_TEST_FIXTURES) + "/pos/documents-before-gst/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fixture sales carry HSN codes and buyer details, and the shop a well-formed GSTIN; with
// the switch off every document is byte for byte what the program printed before the split
// existed (the files were printed by that program).
TEST(GstDocuments, WithTheSwitchOffEveryDocumentIsAsBefore) {
  const auto cases = boost::json::parse(fixtureText("cases.json")).as_object();
  const ReceiptConfig c = receiptConfigFromJson(cases.at("receipt"));
  const TaxSettings tax = taxSettingsFromJson(cases.at("tax"));
  // Stops at once if the fixture's tax settings have the split on, as the comparisons below would
  // then mean nothing.
  ASSERT_FALSE(gst::splitOn(tax));
  for (const auto& v : cases.at("sales").as_array()) {
    const PosTransaction t = transactionFromJson(v);
    const PageDocument d = saleDocument(t, tax, &c);
    ASSERT_FALSE(d.gst) << t.id;
    const std::string thermal = fixtureText(t.id + "-thermal.html");
    // A missing fixture reads as empty text, so it is reported here as such instead of as a long
    // mismatch.
    ASSERT_FALSE(thermal.empty()) << t.id;
    EXPECT_EQ(buildThermalInvoice(t, c, ""), thermal) << t.id;
    EXPECT_EQ(buildPageDocument(d, c, "A5", ""), fixtureText(t.id + "-A5.html")) << t.id;
    EXPECT_EQ(buildPageDocument(d, c, "A4", ""), fixtureText(t.id + "-A4.html")) << t.id;
    if (!t.tax_enabled) {  // the switch on changes nothing for a sale without tax
      // Works on a copy, so the remaining sales are still printed with the switch off.
      TaxSettings on = tax;
      gst::setSplit(on, true);
      EXPECT_FALSE(saleDocument(t, on, &c).gst) << t.id;
    }
  }
}

TEST(GstDocuments, SplitRowsCodesAndSummary) {
  const auto cases = boost::json::parse(fixtureText("cases.json")).as_object();
  const ReceiptConfig c = receiptConfigFromJson(cases.at("receipt"));
  TaxSettings tax = taxSettingsFromJson(cases.at("tax"));
  gst::setSplit(tax, true);
  PosTransaction t = transactionFromJson(cases.at("sales").as_array()[0]);  // buyer in state 27

  const auto print = [&](const PosTransaction& sale) {
    const PageDocument d = saleDocument(sale, tax, &c);
    EXPECT_TRUE(d.gst);
    // The split pointer refers into `d`, which lives until the lambda returns. EXPECT_TRUE does
    // not stop the run, so the null fallback avoids dereferencing an empty optional after a
    // failure.
    return Printed{buildThermalInvoice(sale, c, "", d.gst ? &*d.gst : nullptr),
                   buildPageDocument(d, c, "A5", ""), buildPageDocument(d, c, "A4", "")};
  };
  // Another state: integrated tax per rate.
  const Printed other = print(t);
  for (const auto& html : {other.thermal, other.a5, other.a4}) {
    EXPECT_TRUE(has(html, "IGST (18%)"));
    EXPECT_TRUE(has(html, "IGST (5%)"));
    EXPECT_FALSE(has(html, "CGST"));
    // The ">" is needed because "IGST (18%)" itself contains "GST (18%)".
    EXPECT_FALSE(has(html, ">GST (18%)"));  // no single tax row
    EXPECT_FALSE(has(html, ">Tax (18%)"));
    EXPECT_TRUE(has(html, "27AAACB1234C1ZX"));
    EXPECT_TRUE(has(html, "27-Maharashtra"));
    EXPECT_TRUE(has(html, "0902"));
  }
  for (const auto& html : {other.a5, other.a4}) {
    EXPECT_TRUE(has(html, "<th>HSN/SAC</th><th>SKU</th>"));
    EXPECT_TRUE(has(html, "<th class=\"num\">Taxable Value</th><th class=\"num\">IGST</th>"));
    // With one integrated tax column, its total equals the total tax, so 27.11 stands twice.
    EXPECT_TRUE(has(html, "<td>Total</td><td class=\"num\"></td><td class=\"num\">₹170.00</td>"
                          "<td class=\"num\">₹27.11</td><td class=\"num\">₹27.11</td>"));
  }
  EXPECT_TRUE(has(other.thermal, "HSN/SAC: 9985"));

  // The same state: central and state tax at half the rate each.
  t.customer.extra.erase("gstin");
  // With the buyer's GSTIN gone, the state field supplies the place of supply. Code 29 counts as
  // the shop's own state, which turns the integrated tax into a central and state pair.
  t.customer.extra["state"] = "29";
  const Printed same = print(t);
  for (const auto& html : {same.thermal, same.a5, same.a4}) {
    EXPECT_TRUE(has(html, "CGST (9%)"));
    EXPECT_TRUE(has(html, "SGST (9%)"));
    EXPECT_TRUE(has(html, "CGST (2.5%)"));
    EXPECT_FALSE(has(html, "IGST"));
    EXPECT_TRUE(has(html, "29-Karnataka"));
  }
  EXPECT_TRUE(has(same.a4, "<th class=\"num\">CGST</th><th class=\"num\">SGST</th>"));
  // Each rate's pair takes its odd paisa on the central side: 12.89 + 12.88 and 0.67 + 0.67.
  EXPECT_TRUE(has(same.a4, "<td class=\"num\">₹12.89</td><td class=\"num\">₹12.88</td>"));
  // Column totals add up the rates: 12.89 + 0.67 = 13.56 central and 12.88 + 0.67 = 13.55 state.
  // Together they give 27.11, the same tax as for the buyer in another state.
  EXPECT_TRUE(has(same.a4, "<td class=\"num\">₹13.56</td><td class=\"num\">₹13.55</td><td class=\"num\">₹27.11</td>"));
}

}  // namespace
}  // namespace qv::pos
