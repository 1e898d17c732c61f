/*
 * Lays out one voucher as the draw-list of an A4 page. A single cursor, `y`, runs down the page,
 * so where a block lands depends on the blocks drawn before it and on which optional ones
 * appeared. Debit and credit sums build up while the entry rows are drawn and are printed under
 * the matching columns. The signature comes last because it is placed relative to wherever the
 * cursor ended.
 */
#include "core/accounting/voucher_print.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/export/pdf.h"
#include "core/pos/rounding.h"

namespace qv::accounting {
namespace {

using pos::twoDecimals;

using exporting::Align;
using exporting::PdfDocument;
using exporting::pdfSafeText;
using exporting::TextStyle;


// sales_return → SALES RETURN: capitals, the first underscore a space.
std::string title(std::string_view type) {
  std::string out(type);
  if (const auto underscore = out.find('_'); underscore != std::string::npos) out[underscore] = ' ';
  // toupper is undefined for negative values, so each char goes through unsigned char first.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

boost::json::object singleVoucherPdf(const Voucher& voucher, const std::vector<Ledger>& ledgers,
                                     std::string_view symbol) {
  const std::string sign = pdfSafeText(symbol);
  const auto ledgerName = [&](const std::string& id) -> std::string {
    const auto found = std::find_if(ledgers.begin(), ledgers.end(), [&](const Ledger& l) { return l.id == id; });
    return found == ledgers.end() ? "—" : pdfSafeText(found->name);
  };
  const TextStyle body{10, false, {30, 30, 30}};
  const TextStyle bodyRight{10, false, {30, 30, 30}, Align::Right};
  PdfDocument pdf;
  double y = 22;
  pdf.text(105, y, title(voucher.type), {22, true, {0, 0, 0}, Align::Center});
  y += 8;
  pdf.text(14, y, "Voucher No: " + voucher.number, {11, false, {30, 30, 30}});
  pdf.text(196, y, "Date: " + voucher.date, {11, false, {30, 30, 30}, Align::Right});
  y += 4;
  // This line is optional and takes its own 4 units, which moves everything below it down.
  if (voucher.source == SOURCE_POS && voucher.source_ref) {
    pdf.text(14, y, "Source: POS " + voucher.source_ref->substr(0, 8) + "…", {9, false, {150, 150, 150}});
    y += 4;
  }
  pdf.line(14, y + 2, 196, y + 2, 0.4);
  y += 9;
  // The band spans the text margins: 14 + 182 = 196.
  pdf.fillRect(14, y - 4, 182, 8, {235, 235, 235});
  const TextStyle band{10, true, {0, 0, 0}};
  pdf.text(14, y, "Particulars", band);
  pdf.text(140, y, "Debit", {10, true, {0, 0, 0}, Align::Right});
  pdf.text(196, y, "Credit", {10, true, {0, 0, 0}, Align::Right});
  y += 7;
  double debit = 0;
  double credit = 0;
  for (const auto& entry : voucher.entries) {
    // Any type other than DEBIT is drawn and summed as a credit.
    const bool isDebit = entry.type == DEBIT;
    (isDebit ? debit : credit) += entry.amount;
    pdf.text(14, y, std::string(isDebit ? "Dr  " : "    Cr  ") + ledgerName(entry.ledger_id), body);
    pdf.text(isDebit ? 140 : 196, y, sign + twoDecimals(entry.amount), bodyRight);
    y = pdf.nextLine(y, 6.5);
  }
  y += 2;
  pdf.line(110, y - 4, 196, y - 4, 0.3);
  const TextStyle total{11, true, {0, 0, 0}, Align::Right};
  pdf.text(14, y, "TOTAL", {11, true, {0, 0, 0}});
  pdf.text(140, y, sign + twoDecimals(debit), total);
  pdf.text(196, y, sign + twoDecimals(credit), total);
  pdf.line(110, y + 1.5, 196, y + 1.5, 0.3);
  y += 12;
  if (!voucher.narration.empty()) {
    pdf.text(14, y, "Narration:", {10, true, {0, 0, 0}});
    y += 5;
    // 182 is the width between the margins, and 10 matches the size of `body`, so the wrapping
    // fits the text as drawn.
    for (const auto& line : exporting::wrapText(pdfSafeText(voucher.narration), 182, 10)) {
      pdf.text(14, y, line, body);
      y = pdf.nextLine(y, 5);
    }
  }
  // The line sits at 245 or 30 below the text, whichever is lower on the page: y = 100 gives 245,
  // y = 230 gives 260. At y = 255 it would be 285, and its caption at 290 passes 287, so a new
  // page starts.
  double signature = std::max(y + 30, 245.0);
  if (signature + 5 > 287) {  // after a long narration the signature goes on a page of its own
    pdf.addPage();
    signature = 245;
  }
  pdf.line(132, signature, 196, signature, 0.3);
  pdf.text(164, signature + 5, "Authorized Signature", {9, false, {60, 60, 60}, Align::Center});
  return pdf.model();
}

}  // namespace qv::accounting
