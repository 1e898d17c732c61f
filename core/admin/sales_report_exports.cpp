/*
 * Builds the billing, product and customer ledger reports, each as a PDF drawing or as workbook
 * rows. buildExport picks the file name and hands the request to one builder, which takes its
 * figures from the sales snapshot and refers to sales by their index in s.sales. The PDF builders
 * draw through a Pen and carry a running y down the page, starting a new page once y is past a
 * limit. The workbook builders collect rows of JSON cells and wrap them as named sheets, keeping
 * amounts as numbers where the PDF prints text.
 */
#include "core/admin/sales_report_exports.h"

#include "core/export/export.h"
#include "core/export/pdf.h"
#include "core/platform/calendar.h"
#include "core/platform/stored_object.h"
#include "core/pos/rounding.h"

namespace qv::admin::reports {

namespace json = boost::json;
using exporting::Align;
using exporting::pdfSafeText;
using exporting::Rgb;

namespace {

// Printed where a PDF cell has no value, and as the top product's name in both product files when
// there is none.
const char* const kDash = "\u2014";
// The bands start at 14 and are 182 wide, so they end at 196, where the last column is
// right-aligned; 105 is the middle of the two.
constexpr double kCentre = 105, kBandLeft = 14, kBandWidth = 182, kRight = 196, kPageTop = 20;
constexpr Rgb kHeadBand{235, 235, 235}, kRowBand{248, 248, 248}, kTotalBand{220, 230, 255};
constexpr Rgb kGroupBand{245, 247, 252}, kDueRed{200, 0, 70};

// The page cuts texts by UTF-16 units; so does this (an astral character that would be split
// is left out rather than halved).
std::string cut(std::string_view s, size_t units) {
  // Steps by lead byte and counts two units for a four-byte character, otherwise one. With units
  // 2, "a😀" gives "a": the letter uses one and the emoji would make three.
  size_t used = 0, i = 0;
  while (i < s.size()) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const size_t len = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
    const size_t width = len == 4 ? 2 : 1;
    if (used + width > units) break;
    used += width;
    i += len;
  }
  return std::string(s.substr(0, std::min(i, s.size())));
}

// The locale's date-time text can hold no-break spaces (U+00A0, U+202F before "PM"); the
// standard PDF fonts draw plain blanks.
std::string plainSpaces(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // U+202F is three bytes and U+00A0 two; i skips all but the last, which the loop's own ++i
    // passes.
    if (text.compare(i, 3, "\u202F") == 0) {
      out += ' ';
      i += 2;
    } else if (text.compare(i, 2, "\u00A0") == 0) {
      out += ' ';
      i += 1;
    } else {
      out += text[i];
    }
  }
  return pdfSafeText(out);
}

// The draw-list with a current text style that carries over page breaks.
class Pen {
 public:
  explicit Pen(std::string symbol) : safeSymbol_(pdfSafeText(symbol)) {}

  void style(double size, bool bold, int grey) {
    style_.size = size;
    style_.bold = bold;
    style_.color = {grey, grey, grey};
  }
  void size(double size) { style_.size = size; }
  void bold(bool bold) { style_.bold = bold; }
  void color(Rgb c) { style_.color = c; }
  void grey(int g) { style_.color = {g, g, g}; }

  void at(double x, double y, std::string_view text) { put(x, y, text, Align::Left); }
  void right(double x, double y, std::string_view text) { put(x, y, text, Align::Right); }
  void centred(double y, std::string_view text) { put(kCentre, y, text, Align::Center); }
  // Has to be drawn before the text it lies behind, as later drawing covers earlier.
  void band(double top, double height, Rgb fill) { doc_.fillRect(kBandLeft, top, kBandWidth, height, fill); }
  // Answers the y to go on from, so the caller must assign it. The style lives in the Pen and not
  // in the page, which is why a table row needs no new style call after a break.
  double newPage() {
    doc_.addPage();
    return kPageTop;
  }

  // Amounts: the PDF-safe symbol straight before 2 decimals ("Rs.12.50").
  std::string amount(double value) const { return safeSymbol_ + fixed(value, 2); }
  // Moves the document out, so this has to be the last call on a Pen.
  exporting::PdfDocument document() { return std::move(doc_); }

 private:
  void put(double x, double y, std::string_view text, Align align) {
    // Alignment is set on a copy, so a right-aligned amount does not change how the next text is
    // placed.
    exporting::TextStyle s = style_;
    s.align = align;
    doc_.text(x, y, text, s);
  }
  exporting::PdfDocument doc_;
  exporting::TextStyle style_;
  std::string safeSymbol_;
};

// Title, "Period: … | Generated: …" and the "Summary" heading; answers the next y.
double reportHeading(Pen& pen, std::string_view title, Period period, std::string_view generated) {
  // From 20 the heading steps 9, 14 and 8, so the first summary line stands at 51.
  double y = kPageTop;
  pen.style(20, true, 30);
  pen.centred(y, title);
  y += 9;
  pen.style(10, false, 110);
  pen.centred(y, "Period: " + periodLabel(period) + "  |  Generated: " + plainSpaces(generated));
  y += 14;
  pen.style(14, true, 40);
  pen.at(14, y, "Summary");
  return y + 8;
}

// Each line takes 6, so the five lines both reports pass move y from 51 to 81. There is no page
// check here, so the list has to stay short enough for the first page.
double summaryLines(Pen& pen, double y, const std::vector<std::pair<std::string, std::string>>& lines) {
  pen.style(9.5, false, 60);
  for (const auto& [label, value] : lines) {
    pen.at(18, y, label);
    pen.right(kRight, y, value);
    y += 6;
  }
  return y;
}

// Passes the figure on unrounded; money2 applies pos::roundMoney first, which matters for
// quotients such as an average price.
json::value num(double x) { return platform::jsonNumber(x); }
json::value money2(double x) { return platform::jsonNumber(pos::roundMoney(x)); }

json::array row(std::initializer_list<json::value_ref> cells) { return json::array(cells); }

json::object sheet(std::string_view name, json::array rows) {
  return {{"name", exporting::sheetName(name)}, {"rows", std::move(rows)}};
}

// One row per line of each invoice; `withCustomer` adds the product workbook's last column.
json::array lineItemRows(const SalesSnapshot& s, const std::vector<size_t>& invoices, bool withCustomer) {
  // An invoice with three lines gives three rows that repeat its number and date; one without
  // lines gives none. The indices must come from the same snapshot s.
  json::array rows;
  json::array head = withCustomer
                         ? row({"Invoice #", "Date", "Product", "SKU", "Qty", "Unit Price", "Amount", "Customer"})
                         : row({"Invoice #", "Date", "Item", "SKU", "Qty", "Unit Price", "Amount"});
  rows.push_back(std::move(head));
  for (size_t i : invoices) {
    const ReportSale& sale = s.sales[i];
    const std::string stamp = dateTimeText(sale);
    for (const ReportLine& line : sale.items) {
      json::array cells{json::value(sale.invoice_number), json::value(stamp), json::value(line.name),
                        json::value(line.sku), num(line.quantity), num(line.price), money2(line.amount())};
      // Head and cells have to grow together: Customer is the eighth in both, so it goes on last.
      if (withCustomer) cells.push_back(json::value(sale.name));
      rows.push_back(std::move(cells));
    }
  }
  return rows;
}

}  // namespace

// ---- billing report ----

exporting::PdfDocument billingReportPdf(const SalesSnapshot& s, Period period, std::string_view generated,
                              const platform::Clock& clock) {
  const Overview o = overview(s, period, clock);
  const PeriodFigures& f = o.figures;
  Pen pen(s.symbol);
  double y = reportHeading(pen, "Billing Report", period, generated);
  y = summaryLines(pen, y, {{"Invoices", std::to_string(f.invoices)},
                            {"Revenue", pen.amount(f.revenue)},
                            {"Tax Collected", pen.amount(f.tax)},
                            {"Cash", pen.amount(f.cash)},
                            {"UPI", pen.amount(f.upi)}});
  y += 8;
  // With no invoices the report ends after its summary, without an empty table.
  if (!o.invoices.empty()) {
    pen.style(13, true, 40);
    pen.at(14, y, "Billing Transactions");
    y += 7;
    pen.band(y - 4, 8, kHeadBand);
    pen.style(9, true, 50);
    pen.at(14, y, "Invoice #");
    pen.at(56, y, "Date/Time");
    pen.at(108, y, "Customer");
    pen.at(136, y, "Mode");
    pen.right(kRight, y, "Total");
    y += 6;
    for (size_t i : o.invoices) {
      const ReportSale& sale = s.sales[i];
      // Invoice rows break past 265 and item lines past 270, because the first item follows its
      // row 5.5 further down: from 264 it lands on 269.5 and stays on the page. The column
      // headings are not repeated on a new page.
      if (y > 265) y = pen.newPage();
      pen.band(y - 3.5, 6.5, kRowBand);
      pen.style(8.5, true, 60);
      pen.at(14, y, sale.invoice_number);
      pen.at(56, y, dateTimeText(sale));
      // Made PDF-safe before the cut, since conversion can change the length; the 18 units then
      // count what is printed. The Mode column starting at 136 is what limits them.
      pen.at(108, y, cut(sale.name.empty() ? std::string(kDash) : pdfSafeText(sale.name), 18));
      pen.at(136, y, sale.payment_mode);
      pen.right(kRight, y, pen.amount(sale.total));
      y += 5.5;
      pen.style(7.5, false, 120);
      for (const ReportLine& line : sale.items) {
        if (y > 270) y = pen.newPage();
        // The two blanks of indent and the SKU count towards the 38 units, so a long name pushes
        // the SKU out first.
        pen.at(16, y, cut(pdfSafeText("  " + std::string(line.name) + (line.sku.empty() ? "" : " [" + std::string(line.sku) + "]")), 38));
        pen.at(108, y, "Qty: " + quantityText(line.quantity, 2) + "  @" + pen.amount(line.price));
        pen.right(kRight, y, pen.amount(line.amount()));
        y += 4.5;
      }
      // Drawn without a page check of its own, so it stays on the page of the line before it:
      // after an item at 270 it stands at 274.5.
      if (sale.tax_enabled) {
        pen.at(16, y, "  Tax (" + exporting::numberText(sale.tax_rate) + "%)");
        pen.right(kRight, y, pen.amount(sale.tax_amount));
        y += 4.5;
      }
      y += 1;
    }
  }
  return pen.document();
}

json::array billingReportWorkbook(const SalesSnapshot& s, Period period, const platform::Clock& clock) {
  const Overview o = overview(s, period, clock);
  const PeriodFigures& f = o.figures;
  // The empty array is a blank row between title and figures. Amounts go in as numbers without the
  // currency symbol, so the sheet can calculate with them.
  json::array summary{row({"Billing Report"}), json::array{}, row({"SUMMARY"}),
                      json::array{"Invoices", num(static_cast<double>(f.invoices))},
                      json::array{"Revenue", num(f.revenue)}, json::array{"Tax Collected", num(f.tax)},
                      json::array{"Cash", num(f.cash)}, json::array{"UPI", num(f.upi)}};
  json::array transactions;
  transactions.push_back(row({"Invoice #", "Date", "Customer", "Phone", "Items", "Subtotal", "Tax", "Total", "Payment"}));
  for (size_t i : o.invoices) {
    const ReportSale& sale = s.sales[i];
    transactions.push_back(json::array{json::value(sale.invoice_number), json::value(dateTimeText(sale)),
                                       json::value(sale.name), json::value(sale.phone), num(sale.total_qty),
                                       num(sale.subtotal), num(sale.tax_amount), num(sale.total),
                                       json::value(sale.payment_mode)});
  }
  return {sheet("Summary", std::move(summary)), sheet("Billing Transactions", std::move(transactions)),
          sheet("Line Items", lineItemRows(s, o.invoices, false))};
}

// ---- product analysis ----

exporting::PdfDocument productReportPdf(const SalesSnapshot& s, Period period, std::string_view generated,
                              const platform::Clock& clock) {
  const ProductAnalysis a = productAnalysis(s, period, clock);
  Pen pen(s.symbol);
  const auto units = [](double q) { return quantityText(q, 1); };
  double y = reportHeading(pen, "Product Analysis Report", period, generated);
  // Both stay a dash when the analysis names no top product; otherwise topSeller and topRevenue
  // are positions in a.rows.
  std::string seller = kDash, earner = kDash;
  if (a.topSeller) {
    const ProductRow& r = a.rows[*a.topSeller];
    seller = pdfSafeText(r.name) + " \u2014 " + units(r.qty) + " units";
  }
  if (a.topRevenue) {
    const ProductRow& r = a.rows[*a.topRevenue];
    earner = pdfSafeText(r.name) + " \u2014 " + pen.amount(r.revenue);
  }
  y = summaryLines(pen, y, {{"Unique Products Sold", std::to_string(a.rows.size())},
                            {"Total Units Sold", units(a.units)},
                            {"Total Revenue", pen.amount(a.figures.revenue)},
                            {"Top Seller (Units)", seller},
                            {"Top Revenue Product", earner}});
  y += 8;
  if (!a.rows.empty()) {
    pen.style(13, true, 40);
    pen.at(14, y, "Product Breakdown");
    y += 7;
    pen.band(y - 4, 8, kHeadBand);
    pen.style(9, true, 50);
    pen.at(14, y, "Product");
    pen.at(66, y, "SKU");
    pen.at(100, y, "Units Sold");
    pen.at(130, y, "Revenue");
    pen.at(158, y, "Avg Price");
    pen.right(kRight, y, "% Rev");
    y += 6;
    // sortedRows answers positions and leaves a.rows in its own order, which is why topSeller and
    // topRevenue still point at the right products.
    for (size_t r : sortedRows(a, ProductSort::Revenue)) {
      const ProductRow& row = a.rows[r];
      if (y > 270) y = pen.newPage();
      pen.band(y - 3.5, 6.5, kRowBand);
      pen.style(8.5, false, 60);
      pen.at(14, y, cut(pdfSafeText(row.name), 22));
      pen.at(66, y, cut(row.sku.empty() ? kDash : row.sku, 12));
      pen.at(100, y, units(row.qty));
      pen.at(130, y, pen.amount(row.revenue));
      // The average over the units sold, not a list price: revenue of 100 from 3 units prints
      // 33.33.
      pen.at(158, y, pen.amount(row.revenue / row.qty));
      pen.right(kRight, y, fixed(a.share(row), 1) + "%");
      y += 5.5;
    }
    y += 3;
    pen.band(y - 4, 7, kTotalBand);
    pen.style(9, true, 30);
    pen.at(14, y, "TOTAL");
    pen.at(100, y, units(a.units));
    pen.at(130, y, pen.amount(a.figures.revenue));
    // Written as a fixed text rather than summed from the rows, whose shares are rounded: three
    // equal products show 33.3% each, which adds up to 99.9.
    pen.right(kRight, y, "100.0%");
  }
  return pen.document();
}

json::array productReportWorkbook(const SalesSnapshot& s, Period period, const platform::Clock& clock) {
  const ProductAnalysis a = productAnalysis(s, period, clock);
  const auto nameOr = [&](const std::optional<size_t>& r) { return r ? a.rows[*r].name : std::string(kDash); };
  json::array summary{row({"Product Analysis Report"}),
                      json::array{},
                      row({"SUMMARY"}),
                      json::array{"Period", json::value(periodLabel(period))},
                      json::array{"Unique Products Sold", num(static_cast<double>(a.rows.size()))},
                      json::array{"Total Units Sold", num(a.units)},
                      json::array{"Total Revenue", num(a.figures.revenue)},
                      json::array{"Top Seller (Units)", json::value(nameOr(a.topSeller))},
                      json::array{"Top Revenue Product", json::value(nameOr(a.topRevenue))}};
  json::array breakdown;
  breakdown.push_back(
      row({"Product", "SKU", "Units Sold", "Revenue", "Avg Unit Price", "% of Revenue", "Invoice Count"}));
  for (size_t r : sortedRows(a, ProductSort::Revenue)) {
    const ProductRow& p = a.rows[r];
    breakdown.push_back(json::array{json::value(p.name), json::value(p.sku), num(p.qty), money2(p.revenue),
                                    money2(p.revenue / p.qty), money2(a.share(p)), num(p.txCount)});
  }
  breakdown.push_back(json::array{});
  // The empty cells keep the totals under their columns: SKU, average price and invoice count have
  // none.
  breakdown.push_back(json::array{"TOTAL", "", num(a.units), money2(a.figures.revenue), "", 100, ""});
  return {sheet("Summary", std::move(summary)), sheet("Product Breakdown", std::move(breakdown)),
          sheet("Line Items", lineItemRows(s, a.invoices, true))};
}

// ---- customer ledger ----

exporting::PdfDocument customerLedgerPdf(const SalesSnapshot& s, std::string_view generated) {
  // customerGroups gets the snapshot alone, without a period or clock, so the ledger does not
  // depend on the report period.
  const std::vector<CustomerGroup> groups = customerGroups(s);
  Pen pen(s.symbol);
  double y = kPageTop;
  pen.style(18, true, 0);
  pen.centred(y, "Customer Ledger");
  y += 7;
  pen.style(9, false, 100);
  pen.centred(y, std::to_string(groups.size()) + (groups.size() == 1 ? " customer" : " customers") +
                     "  \u00B7  Generated: " + plainSpaces(generated));
  y += 10;
  for (const CustomerGroup& g : groups) {
    // A customer's block needs 18 down to its column headings: from 252 the totals line stands at
    // 264 and the headings at 270, the last y at which an invoice row may still be drawn. Further
    // down, the whole block starts on a new page.
    if (y > 252) y = pen.newPage();
    pen.band(y - 4, 11, kGroupBand);
    pen.style(11, true, 20);
    pen.at(16, y + 1, g.walkIn() ? std::string("Walk-in") : pdfSafeText(g.name));
    pen.style(8, false, 110);
    std::string contact = g.phone.empty() ? std::string(kDash) : g.phone;
    if (!g.address.empty()) contact += "  \u00B7  " + cut(pdfSafeText(g.address), 50);
    pen.at(16, y + 5, contact);
    y += 12;
    pen.size(8.5);
    pen.grey(60);
    pen.at(16, y, "Invoices: " + std::to_string(g.invoices.size()) + "    Total: " + pen.amount(g.spent) +
                      "    Due: " + pen.amount(g.due));
    y += 6;
    if (!g.invoices.empty()) {
      pen.band(y - 4, 6, kHeadBand);
      pen.style(8, true, 80);
      pen.at(16, y, "Invoice #");
      pen.at(64, y, "Date");
      pen.at(105, y, "Mode");
      pen.right(140, y, "Total");
      pen.right(kRight, y, "Balance");
      y += 5;
      // Size 8 from the headings carries on into the rows, and these settings survive a page break
      // in the loop.
      pen.bold(false);
      pen.grey(70);
      for (size_t i : g.invoices) {
        const ReportSale& sale = s.sales[i];
        if (y > 270) y = pen.newPage();
        pen.at(16, y, sale.invoice_number);
        pen.at(64, y, dateTimeText(sale));
        pen.at(105, y, sale.payment_mode);
        pen.right(140, y, pen.amount(sale.total));
        // A sale without a balance prints as 0.00 and so in grey; the workbook leaves its cell
        // null instead.
        const double balance = sale.balance.value_or(0);
        pen.color(balance > 0 ? kDueRed : Rgb{70, 70, 70});
        pen.right(kRight, y, pen.amount(balance));
        // Back to grey after the balance, otherwise a red one would colour the next row's cells.
        pen.grey(70);
        y += 4.5;
      }
    }
    y += 6;
  }
  return pen.document();
}

json::array customerLedgerWorkbook(const SalesSnapshot& s) {
  const std::vector<CustomerGroup> groups = customerGroups(s);
  json::array summary{row({"Customer Ledger Summary"}), json::array{},
                      row({"Customer", "Phone", "Address", "Invoices", "Total Spent", "Total Due", "Last Visit"})};
  json::array invoices;
  invoices.push_back(row({"Customer", "Phone", "Invoice #", "Date", "Items", "Subtotal", "Tax", "Total", "Received",
                          "Balance", "Payment"}));
  for (const CustomerGroup& g : groups) {
    const std::string name = g.walkIn() ? std::string("Walk-in") : g.name;
    // Points into s.sales, which outlives it. The strict comparison keeps the first of several
    // sales with an equal created_at; with no invoices it stays null, which gives an empty Last
    // Visit.
    const ReportSale* latest = nullptr;
    for (size_t i : g.invoices) {
      const ReportSale& sale = s.sales[i];
      if (!latest || sale.created_at > latest->created_at) latest = &sale;
      invoices.push_back(json::array{json::value(name), json::value(g.phone), json::value(sale.invoice_number),
                                     json::value(dateTimeText(sale)), num(sale.total_qty), num(sale.subtotal),
                                     num(sale.tax_amount), num(sale.total), num(sale.received),
                                     sale.balance ? num(*sale.balance) : json::value(nullptr),
                                     json::value(sale.payment_mode)});
    }
    summary.push_back(json::array{json::value(name), json::value(g.phone), json::value(g.address),
                                  num(static_cast<double>(g.invoices.size())), money2(g.spent), money2(g.due),
                                  json::value(latest ? dateTimeText(*latest) : std::string())});
  }
  return {sheet("Summary", std::move(summary)), sheet("All Invoices", std::move(invoices))};
}

// ---- files ----

std::string exportFileName(const ExportRequest& r, const platform::Clock& clock) {
  const std::string extension = r.format == FileFormat::Pdf ? ".pdf" : ".xlsx";
  switch (r.file) {
    case ReportFile::Billing: return "billing-report-" + std::string(periodKey(r.period)) + extension;
    case ReportFile::Products: return "product-report-" + std::string(periodKey(r.period)) + extension;
    // The first ten characters of the timestamp are the date, as in 2026-01-14. The period plays
    // no part, so ledgers of one format exported on the same UTC day share a name.
    case ReportFile::Ledger: return "customer-ledger-" + platform::isoTimestamp(clock.nowMillis()).substr(0, 10) + extension;
  }
  return {};
}

// Ignores r.format, so a caller that wants the document gets a PDF whatever format the request
// names.
exporting::PdfDocument buildPdf(const SalesSnapshot& s, const ExportRequest& r, const platform::Clock& clock) {
  switch (r.file) {
    case ReportFile::Billing: return billingReportPdf(s, r.period, r.generated, clock);
    case ReportFile::Products: return productReportPdf(s, r.period, r.generated, clock);
    case ReportFile::Ledger: return customerLedgerPdf(s, r.generated);
  }
  return {};
}

json::object buildExport(const SalesSnapshot& s, const ExportRequest& r, const platform::Clock& clock) {
  json::object out{{"fileName", exportFileName(r, clock)}};
  // The result holds fileName and either pdf or sheets, never both, as the PDF branch returns
  // before the sheets are built.
  if (r.format == FileFormat::Pdf) {
    out["pdf"] = buildPdf(s, r, clock).takeModel();
    return out;
  }
  switch (r.file) {
    case ReportFile::Billing: out["sheets"] = billingReportWorkbook(s, r.period, clock); break;
    case ReportFile::Products: out["sheets"] = productReportWorkbook(s, r.period, clock); break;
    case ReportFile::Ledger: out["sheets"] = customerLedgerWorkbook(s); break;
  }
  return out;
}

}  // namespace qv::admin::reports
