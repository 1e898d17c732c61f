/*
 * Lays the accounting statements out as PDF draw-lists. Each builder formats amounts with a Money
 * made from the heading's symbol and carries one running y, the baseline of the next line in
 * millimetres, down the page. As the page fills, y goes through a check that may start a new page
 * and return a position at its top, so the returned value must be kept. Totals are printed as the
 * statement gives them, with nothing added up here; an absent or mistyped JSON member reads as
 * zero, blank or an empty list.
 */
#include "core/accounting/statement_pdf.h"

#include <cmath>

#include "core/accounting/statement_fields.h"
#include "core/pos/documents.h"

namespace qv::accounting {
namespace {

namespace json = boost::json;
using exporting::Align;
using exporting::PdfDocument;
using exporting::pdfSafeText;
using exporting::Rgb;
using exporting::TextStyle;

constexpr double kSectionLimit = 250;  // a section heading below this starts a new page
constexpr Rgb kBody{60, 60, 60};
constexpr Rgb kDark{30, 30, 30};
constexpr Rgb kGrey{100, 100, 100};
constexpr Rgb kLightGrey{150, 150, 150};
constexpr Rgb kIncomeBand{220, 245, 220};
constexpr Rgb kExpenseBand{255, 230, 230};
constexpr Rgb kTotalsBand{220, 230, 255};
constexpr Rgb kSectionBand{235, 235, 235};

// The first `count` characters (code points) of a UTF-8 text.
std::string firstChars(std::string_view text, size_t count) {
  size_t i = 0;
  // Each pass steps over one lead byte and then its continuation bytes (10xxxxxx), so a character
  // is never split. "Café" cut to 4 gives 5 bytes; a text shorter than the count comes back whole.
  for (size_t seen = 0; i < text.size() && seen < count; ++seen) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return std::string(text.substr(0, i));
}

TextStyle style(double size, bool bold = false, Rgb color = kBody, Align align = Align::Left) {
  return {size, bold, color, align};
}
TextStyle right(double size, bool bold = false, Rgb color = kBody) {
  return style(size, bold, color, Align::Right);
}

// A page for the next line when it would fall below `limit`; returns its y.
double fit(PdfDocument& pdf, double y, double limit = PdfDocument::kLastLine) {
  // A y equal to the limit still fits. Section headings pass a smaller limit than plain lines,
  // which leaves room for some lines to follow them on the same page.
  if (y <= limit) return y;
  pdf.addPage();
  return PdfDocument::kFirstLine;
}

// Formats the amounts of one document. The whole text goes through pdfSafeText after formatting,
// because the symbol itself may need replacing: 1000 with the rupee sign prints as "Rs.1000.00".
class Money {
 public:
  explicit Money(std::string_view symbol) : symbol_(symbol) {}
  std::string operator()(double amount) const {
    return pdfSafeText(pos::formatAmount(amount, symbol_));
  }

 private:
  std::string symbol_;
};

std::string upper(std::string_view text) {
  std::string out(text);
  // std::toupper is undefined for negative values other than EOF, hence the cast to unsigned char
  // for bytes above 127.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// One statement section's groups: a bold 9 pt line with the group's name and subtotal, then
// its ledgers in 8 pt, every 4.5 mm.
double drawSections(PdfDocument& pdf, double y, const json::array& sections, const Money& money) {
  // Both lambdas move the same y by reference, so the position carries over from ledger to ledger
  // and group to group, also across a page break. A group without ledgers still prints its own
  // line.
  forEachObject(sections, [&](const json::object& section) {
    y = fit(pdf, y);
    pdf.text(14, y, pdfSafeText(textAt(section, "group_name")), style(9, true, kDark));
    pdf.text(196, y, money(numberAt(section, "subtotal")), right(9, true, kDark));
    y += 4.5;
    forEachObject(arrayAt(section, "ledgers"), [&](const json::object& ledger) {
      y = fit(pdf, y);
      pdf.text(18, y, "  " + pdfSafeText(textAt(ledger, "name")), style(8));
      pdf.text(196, y, money(numberAt(ledger, "amount")), right(8));
      y += 4.5;
    });
  });
  return y;
}

// A band across the page with a bold title on the left and, when given, a figure on the right.
double band(PdfDocument& pdf, double y, Rgb fill, std::string_view title, std::string_view figure,
            double size = 10, double height = 7) {
  // y is the title's baseline, and the fill reaches 2.5 below it: at y 100 with height 7 it covers
  // 95.5 to 102.5. It is drawn first so that the text lies on top.
  pdf.fillRect(PdfDocument::kLeft, y - height + 2.5, PdfDocument::kRight - PdfDocument::kLeft, height, fill);
  pdf.text(16, y, title, style(size, true, kDark));
  if (!figure.empty()) pdf.text(196, y, figure, right(size, true, kDark));
  return y;
}

// The profit and loss and the trading account share one layout.
PdfDocument resultPdf(const json::object& statement, const StatementHeading& heading,
                      std::string_view title, std::string_view incomeTitle,
                      std::string_view expenseTitle, std::string_view resultField,
                      std::string_view profitWord, std::string_view lossWord) {
  const Money money(heading.symbol);
  PdfDocument pdf;
  double y = pdf.heading(title, "Period: " + heading.label);
  // `list` and `total` are member names in the statement. A misspelt one would not fail: arrayAt
  // and numberAt would give an empty section and a total of 0.
  const auto section = [&](std::string_view name, Rgb fill, std::string_view list, std::string_view total) {
    y = fit(pdf, y, kSectionLimit);
    band(pdf, y, fill, name, money(numberAt(statement, total)));
    y += 7;
    y = drawSections(pdf, y, arrayAt(statement, list), money);
    y += 4;
  };
  section(incomeTitle, kIncomeBand, "income", "income_total");
  section(expenseTitle, kExpenseBand, "expense", "expense_total");
  // Tighter than the limit for plain lines, as this band is 9 high and sits 1 lower: at y 260 it
  // covers 254.5 to 263.5.
  if (y > 260) {
    pdf.addPage();
    y = PdfDocument::kFirstLine;
  }
  const double result = numberAt(statement, resultField);
  // The word carries the sign and the figure is absolute: -50 prints as the loss word with 50. A
  // zero result, or a missing one, takes the profit word.
  band(pdf, y + 1, kTotalsBand, result >= 0 ? profitWord : lossWord, money(std::fabs(result)), 13, 9);
  return pdf;
}

}  // namespace

std::string statementFileName(std::string_view kind, std::string_view slug, std::string_view extension) {
  // The extension brings its own dot, and the parts are joined unchanged, so the slug must already
  // be fit for a file name.
  return std::string(kind) + "-" + std::string(slug) + std::string(extension);
}

PdfDocument dayBookPdf(const DayBook& book, const StatementHeading& heading) {
  const Money money(heading.symbol);
  PdfDocument pdf;
  double y = pdf.heading("Day Book", "Period: " + heading.label + "  |  " + std::to_string(book.count) +
                                         " vouchers  |  Generated: " + heading.generated);
  for (const auto& day : book.days) {
    // The date heading breaks at the section limit, the lines under it at the last line, so a day
    // can run on to another page without its date being repeated.
    y = fit(pdf, y, kSectionLimit);
    pdf.text(14, y, day.date, style(11, true, kDark));
    y += 6;
    for (const auto& voucher : day.vouchers) {
      y = fit(pdf, y);
      pdf.text(18, y, upper(voucher.type) + "  " + voucher.number, style(8.5, true, kDark));
      pdf.text(196, y, money(voucher.debit_sum), right(8.5, true, kDark));
      y += 4.5;
      for (const auto& entry : voucher.entries) {
        y = fit(pdf, y);
        // Credits are indented two blanks more than debits. Anything other than "Dr" is drawn as a
        // credit.
        const std::string side = entry.side == "Dr" ? "Dr" : "  Cr";
        pdf.text(22, y, "  " + side + " " + pdfSafeText(entry.ledger_name), style(7.5));
        pdf.text(196, y, money(entry.amount), right(7.5));
        y += 4;
      }
      if (!voucher.narration.empty()) {
        y = fit(pdf, y);
        // Cut first, made safe afterwards: the 80 characters are counted in the stored text, and a
        // replacement such as "Rs." for the rupee sign can make the printed line longer.
        pdf.text(22, y, "  " + pdfSafeText(firstChars(voucher.narration, 80)), style(7.5, false, kLightGrey));
        y += 4;
      }
      y += 1;
    }
    y += 2;
  }
  return pdf;
}

PdfDocument ledgerStatementPdf(const json::object& statement, const StatementHeading& heading) {
  const Money money(heading.symbol);
  const json::object& ledger = objectAt(statement, "ledger");
  const json::object& group = objectAt(statement, "group");
  PdfDocument pdf;
  // The title lines stand at fixed heights instead of going through pdf.heading, which is why the
  // column heads below can start at a fixed 34.
  pdf.text(14, 18, "Ledger: " + pdfSafeText(textAt(ledger, "name")), style(16, true, {0, 0, 0}));
  pdf.text(14, 24, "Group: " + pdfSafeText(textAt(group, "name")) + " \u00B7 Period: " + heading.label,
           style(9, false, kGrey));
  const auto columns = [&](double at) {
    pdf.columnBand(at);
    const TextStyle head = style(8.5, true, kDark);
    pdf.text(14, at, "Date", head);
    pdf.text(50, at, "Voucher", head);
    pdf.text(78, at, "Particulars", head);
    pdf.text(138, at, "Debit", right(8.5, true, kDark));
    pdf.text(196, at, "Credit", right(8.5, true, kDark));
    return at + 6;
  };
  double y = columns(34);
  // A row's line, on a new page (with the column heads again) when it would not fit.
  const auto lineAt = [&](double at) {
    if (at <= PdfDocument::kLastLine) return at;
    pdf.addPage();
    return columns(PdfDocument::kFirstLine);
  };
  // A zero figure is left blank, so a row shows just the side it moved. The test is for nonzero,
  // not positive, so a negative amount is printed.
  const auto figures = [&](double at, double debit, double credit, bool bold) {
    if (debit != 0) pdf.text(138, at, money(debit), right(8, bold));
    if (credit != 0) pdf.text(196, at, money(credit), right(8, bold));
  };
  const double openingDebit = numberAt(statement, "opening_debit");
  const double openingCredit = numberAt(statement, "opening_credit");
  if (openingDebit != 0 || openingCredit != 0) {
    y = lineAt(y);
    pdf.text(14, y, "Opening Balance", style(8, true));
    figures(y, openingDebit, openingCredit, true);
    y += 4.5;
  }
  forEachObject(arrayAt(statement, "rows"), [&](const json::object& row) {
    y = lineAt(y);
    pdf.text(14, y, textAt(row, "date"), style(8));
    pdf.text(50, y, firstChars(textAt(row, "voucher_number"), 16), style(8));
    const std::string_view narration = textAt(row, "narration");
    pdf.text(78, y, narration.empty() ? "\u2014" : pdfSafeText(firstChars(narration, 30)), style(8));
    figures(y, numberAt(row, "debit"), numberAt(row, "credit"), false);
    y += 4.5;
  });
  y = lineAt(y + 1.5);
  pdf.totalsBand(y);
  pdf.text(14, y, "TOTALS", style(9, true, kDark));
  pdf.text(138, y, money(numberAt(statement, "total_debit")), right(9, true, kDark));
  pdf.text(196, y, money(numberAt(statement, "total_credit")), right(9, true, kDark));
  const double closingDebit = numberAt(statement, "closing_debit");
  const double closingCredit = numberAt(statement, "closing_credit");
  // This line stands outside the table, so it uses fit rather than lineAt and a new page gets no
  // column heads. With both closing figures set, the debit is the one printed; with both zero
  // there is no closing line.
  if (closingDebit != 0 || closingCredit != 0) {
    y = fit(pdf, y + 8);
    const std::string closing = closingDebit != 0 ? money(closingDebit) + " Dr" : money(closingCredit) + " Cr";
    pdf.text(14, y, "Closing Balance: " + closing, style(10, true, kDark));
  }
  return pdf;
}

PdfDocument trialBalancePdf(const json::object& trialBalance, const StatementHeading& heading) {
  const Money money(heading.symbol);
  PdfDocument pdf;
  double y = pdf.heading("Trial Balance", "Period: " + heading.label);
  const auto columns = [&](double at) {
    pdf.columnBand(at);
    const TextStyle head = style(8.5, true, kDark);
    pdf.text(14, at, "Ledger", head);
    pdf.text(100, at, "Group", head);
    pdf.text(150, at, "Debit", right(8.5, true, kDark));
    pdf.text(196, at, "Credit", right(8.5, true, kDark));
    return at + 6;
  };
  y = columns(y);
  // The limit is a parameter because group names break at kSectionLimit and rows at the last line;
  // either way the column heads are repeated on the new page.
  const auto lineAt = [&](double at, double limit) {
    if (at <= limit) return at;
    pdf.addPage();
    return columns(PdfDocument::kFirstLine);
  };
  // Takes the row's style but forces right alignment, since x is the right edge of the column.
  const auto figures = [&](double at, double debit, double credit, const TextStyle& s) {
    if (debit != 0) pdf.text(150, at, money(debit), {s.size, s.bold, s.color, Align::Right});
    if (credit != 0) pdf.text(196, at, money(credit), {s.size, s.bold, s.color, Align::Right});
  };
  // The order of the groups, and of the rows in them, is the one trialBalanceGroups returns;
  // nothing is sorted here.
  for (const auto& group : trialBalanceGroups(trialBalance)) {
    y = lineAt(y, kSectionLimit);
    pdf.text(14, y, pdfSafeText(group.group_name), style(8.5, true, kDark));
    y += 4.5;
    for (const auto* row : group.rows) {
      y = lineAt(y, PdfDocument::kLastLine);
      // The two leading blanks count towards the 40, which leaves 38 characters of the name.
      pdf.text(14, y, pdfSafeText(firstChars("  " + std::string(textAt(*row, "ledger_name")), 40)), style(8));
      figures(y, numberAt(*row, "net_debit"), numberAt(*row, "net_credit"), style(8));
      y += 4;
    }
    y += 1.5;
  }
  y = lineAt(y + 1.5, PdfDocument::kLastLine);
  pdf.totalsBand(y);
  pdf.text(14, y, "TOTALS", style(10, true, kDark));
  pdf.text(150, y, money(numberAt(trialBalance, "debit_total")), right(10, true, kDark));
  pdf.text(196, y, money(numberAt(trialBalance, "credit_total")), right(10, true, kDark));
  return pdf;
}

PdfDocument profitAndLossPdf(const json::object& profitAndLoss, const StatementHeading& heading) {
  return resultPdf(profitAndLoss, heading, "Profit & Loss Statement", "INCOME", "EXPENSE",
                   "net_profit", "NET PROFIT", "NET LOSS");
}

PdfDocument tradingAccountPdf(const json::object& tradingAccount, const StatementHeading& heading) {
  return resultPdf(tradingAccount, heading, "Trading Account", "INCOME (Sales + Direct Incomes)",
                   "EXPENSE (Purchases + Direct Expenses)", "gross_profit", "GROSS PROFIT",
                   "GROSS LOSS");
}

PdfDocument balanceSheetPdf(const json::object& balanceSheet, const StatementHeading& heading) {
  const Money money(heading.symbol);
  PdfDocument pdf;
  double y = pdf.heading("Balance Sheet", "As of " + heading.label);
  const auto side = [&](std::string_view title) {
    y = fit(pdf, y, kSectionLimit);
    band(pdf, y, kSectionBand, title, "");
    y += 7;
  };
  const auto total = [&](std::string_view title, std::string_view field) {
    y = fit(pdf, y + 1);
    band(pdf, y, kTotalsBand, "Total " + std::string(title), money(numberAt(balanceSheet, field)));
    y += 10;
  };
  side("Liabilities & Equity");
  y = drawSections(pdf, y, arrayAt(balanceSheet, "liabilities"), money);
  // Equity runs on under the liabilities band without a band of its own, and both end in the one
  // total below.
  y = drawSections(pdf, y, arrayAt(balanceSheet, "equity"), money);
  y = fit(pdf, y);
  pdf.text(14, y, "Retained P&L", style(9, true, kDark));
  pdf.text(196, y, money(numberAt(balanceSheet, "retained_pl")), right(9, true, kDark));
  y += 5;
  total("Liabilities & Equity", "total_right");
  side("Assets");
  y = drawSections(pdf, y, arrayAt(balanceSheet, "assets"), money);
  total("Assets", "total_left");
  return pdf;
}

}  // namespace qv::accounting
