/*
 * Lays out the accounting statements as rows of cells, one sheet to a workbook. A builder starts
 * with heading rows and a column header, then copies figures from the statement and ends by
 * wrapping the rows with their sheet name. Totals are taken as given and not added up again here.
 * Profit and loss and the trading account share one layout, and the balance sheet shares their
 * section rows; an empty array is a blank spacer row.
 */
#include "core/accounting/statement_sheets.h"

#include <cmath>

#include "core/accounting/statement_fields.h"
#include "core/export/export.h"
#include "core/export/pdf.h"

namespace qv::accounting {
namespace {

namespace json = boost::json;

// A cell that is empty when the figure is 0.
json::value unlessZero(double amount) { return amount != 0 ? json::value(amount) : json::value(""); }

// The result is an array of one object, since callers expect a list of sheets. The rows are taken
// by value so that a builder can move its finished array in.
json::array sheet(std::string_view name, json::array rows) {
  return {json::object{{"name", name}, {"rows", std::move(rows)}}};
}

// Title, second line and a blank row, so the column header that callers add next is the fourth
// row.
json::array titled(std::string_view title, std::string_view second) {
  return {json::array{title}, json::array{second}, json::array{}};
}

// Rows "<side>, group, ledger, amount" for every ledger of the sections.
void sectionRows(json::array& rows, std::string_view side, const json::array& sections) {
  // Side and group are repeated on each ledger row, so a row still makes sense when the sheet is
  // sorted or filtered. Section subtotals are not written, and a section without ledgers leaves no
  // trace.
  forEachObject(sections, [&](const json::object& section) {
    forEachObject(arrayAt(section, "ledgers"), [&](const json::object& ledger) {
      rows.push_back(json::array{side, textAt(section, "group_name"), textAt(ledger, "name"),
                                 numberAt(ledger, "amount")});
    });
  });
}

// The shared layout of the two income and expense statements. resultField names the field holding
// the result, whose sign picks between profitWord and lossWord.
json::array resultSheets(const json::object& statement, std::string_view sheetName,
                         std::string_view title, std::string_view label,
                         std::string_view resultField, std::string_view profitWord,
                         std::string_view lossWord) {
  json::array rows = titled(title, "Period: " + std::string(label));
  rows.push_back(json::array{"Section", "Group", "Ledger", "Amount"});
  sectionRows(rows, "Income", arrayAt(statement, "income"));
  rows.push_back(json::array{"Income Total", "", "", numberAt(statement, "income_total")});
  rows.push_back(json::array{});
  sectionRows(rows, "Expense", arrayAt(statement, "expense"));
  rows.push_back(json::array{"Expense Total", "", "", numberAt(statement, "expense_total")});
  rows.push_back(json::array{});
  const double result = numberAt(statement, resultField);
  // The word carries the sign, so the amount is written without it: -300 becomes "Net Loss" and
  // 300. A result of exactly 0 counts as a profit.
  rows.push_back(json::array{result >= 0 ? profitWord : lossWord, "", "", std::fabs(result)});
  return sheet(sheetName, std::move(rows));
}

}  // namespace

std::string ledgerSheetName(std::string_view ledgerName) {
  // Cutting comes before replacing, so an apostrophe that the cut leaves at the end is still
  // treated as an end character.
  const std::string name = exporting::withoutRefusedSheetCharacters(exporting::firstCharacters(ledgerName, 30));
  // The search also finds nothing in an empty string, so this covers both an empty name and one of
  // spaces only. A name made up of refused characters is kept as dashes.
  if (name.find_first_not_of(" ") == std::string::npos) return "Ledger";
  return name;
}

json::array dayBookSheets(const DayBook& book, std::string_view label) {
  json::array rows = titled("Day Book", "Period: " + std::string(label));
  rows.push_back(json::array{"Date", "Type", "Voucher #", "Side", "Ledger", "Amount", "Narration"});
  for (const auto& day : book.days) {
    for (const auto& voucher : day.vouchers) {
      // Date, type, number and narration are repeated for each entry; a voucher without entries
      // produces no row.
      for (const auto& entry : voucher.entries) {
        rows.push_back(json::array{day.date, voucher.type, voucher.number, entry.side,
                                   entry.ledger_name, entry.amount, voucher.narration});
      }
    }
  }
  return sheet("Day Book", std::move(rows));
}

json::array ledgerStatementSheets(const json::object& statement, std::string_view label) {
  const std::string_view ledgerName = textAt(objectAt(statement, "ledger"), "name");
  // The heading shows the ledger's name in full; only the sheet name at the end is cut and has
  // characters replaced.
  json::array rows{json::array{"Ledger: " + std::string(ledgerName)},
                   json::array{"Group: " + std::string(textAt(objectAt(statement, "group"), "name"))},
                   json::array{"Period: " + std::string(label)}, json::array{}};
  rows.push_back(json::array{"Date", "Voucher", "Type", "Particulars", "Debit", "Credit", "Running Balance"});
  const double openingDebit = numberAt(statement, "opening_debit");
  const double openingCredit = numberAt(statement, "opening_credit");
  // The row is left out when both sides are 0. Its running balance is debit minus credit, so an
  // opening credit of 1000 shows as -1000.
  if (openingDebit != 0 || openingCredit != 0) {
    rows.push_back(json::array{"", "", "", "Opening Balance", openingDebit, openingCredit,
                               openingDebit - openingCredit});
  }
  // A zero debit or credit is left blank so that the side of the movement stands out, while the
  // running balance is written even when it is 0.
  forEachObject(arrayAt(statement, "rows"), [&](const json::object& row) {
    rows.push_back(json::array{textAt(row, "date"), textAt(row, "voucher_number"),
                               textAt(row, "voucher_type"), textAt(row, "narration"),
                               unlessZero(numberAt(row, "debit")), unlessZero(numberAt(row, "credit")),
                               numberAt(row, "running_balance")});
  });
  // Totals keep their zeros, unlike the closing row below, which blanks a side that is 0.
  rows.push_back(json::array{"", "", "", "TOTALS", numberAt(statement, "total_debit"),
                             numberAt(statement, "total_credit"), ""});
  rows.push_back(json::array{"", "", "", "Closing", unlessZero(numberAt(statement, "closing_debit")),
                             unlessZero(numberAt(statement, "closing_credit")), ""});
  return sheet(ledgerSheetName(ledgerName), std::move(rows));
}

json::array trialBalanceSheets(const json::object& trialBalance, std::string_view label) {
  json::array rows = titled("Trial Balance", "Period: " + std::string(label));
  rows.push_back(json::array{"Ledger", "Group", "Debit Total", "Credit Total", "Net Debit", "Net Credit"});
  forEachObject(arrayAt(trialBalance, "rows"), [&](const json::object& row) {
    rows.push_back(json::array{textAt(row, "ledger_name"), textAt(row, "group_name"),
                               numberAt(row, "debit_total"), numberAt(row, "credit_total"),
                               numberAt(row, "net_debit"), numberAt(row, "net_credit")});
  });
  rows.push_back(json::array{});
  // Three blanks after the label put the two totals in the fifth and sixth columns, under Net
  // Debit and Net Credit; the gross columns get no total.
  rows.push_back(json::array{"TOTALS", "", "", "", numberAt(trialBalance, "debit_total"),
                             numberAt(trialBalance, "credit_total")});
  return sheet("Trial Balance", std::move(rows));
}

json::array profitAndLossSheets(const json::object& profitAndLoss, std::string_view label) {
  return resultSheets(profitAndLoss, "P&L", "Profit & Loss Statement", label, "net_profit",
                      "Net Profit", "Net Loss");
}

json::array tradingAccountSheets(const json::object& tradingAccount, std::string_view label) {
  return resultSheets(tradingAccount, "Trading Account", "Trading Account", label, "gross_profit",
                      "Gross Profit", "Gross Loss");
}

json::array balanceSheetSheets(const json::object& balanceSheet, std::string_view asOf) {
  json::array rows = titled("Balance Sheet", "As of " + std::string(asOf));
  rows.push_back(json::array{"Side", "Group", "Ledger", "Amount"});
  sectionRows(rows, "Asset", arrayAt(balanceSheet, "assets"));
  sectionRows(rows, "Liability", arrayAt(balanceSheet, "liabilities"));
  sectionRows(rows, "Equity", arrayAt(balanceSheet, "equity"));
  // The retained result comes from a field of its own and not from the equity sections, so it is
  // added as one more Equity row, even when it is 0.
  rows.push_back(json::array{"Equity", "Retained P&L", "", numberAt(balanceSheet, "retained_pl")});
  rows.push_back(json::array{});
  // Both totals are copied from the statement; nothing here compares them.
  rows.push_back(json::array{"TOTAL ASSETS", "", "", numberAt(balanceSheet, "total_left")});
  rows.push_back(json::array{"TOTAL LIAB+EQ", "", "", numberAt(balanceSheet, "total_right")});
  return sheet("Balance Sheet", std::move(rows));
}

}  // namespace qv::accounting
