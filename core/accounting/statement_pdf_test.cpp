/*
 * Checks the statement layouts by reading back what each document would draw. A layout test builds
 * a small statement in memory, makes the document, flattens its model into a list of texts with
 * page numbers, and looks lines up by their exact text to check place, style and order. Fills and
 * column bands are not looked at. Positions count from the top of each page, so comparing the y of
 * two lines only says something when both are on the same page.
 */
#include "core/accounting/statement_pdf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::accounting {
namespace {

namespace json = boost::json;

// One text operation as drawn: the text is the final one, after cutting and replacement of
// characters. The list keeps the drawing order, which some tests rely on through back().
struct Drawn {
  double x, y;
  std::string text;
  double size;
  bool bold;
  std::string align;
  int page;
};

// The text operations of a document with the page each lands on.
std::vector<Drawn> texts(const exporting::PdfDocument& pdf) {
  std::vector<Drawn> out;
  int page = 1;
  const auto model = pdf.model();
  for (const auto& op : model.at("ops").as_array()) {
    const auto& o = op.as_object();
    // The model marks page breaks, not the first page, so counting starts at 1 and each "page"
    // operation moves the texts after it one page on.
    if (o.at("op") == "page") ++page;
    if (o.at("op") != "text") continue;
    out.push_back({o.at("x").to_number<double>(), o.at("y").to_number<double>(),
                   std::string(o.at("text").as_string()), o.at("size").to_number<double>(),
                   o.at("bold").as_bool(), std::string(o.at("align").as_string()), page});
  }
  return out;
}

// Gives the first exact match, or null. Equal figures can occur several times in a document, so a
// search for an amount may land on an earlier line. The pointer goes into `drawn`, so that list
// must outlive it; the tests keep it in a local.
const Drawn* find(const std::vector<Drawn>& drawn, std::string_view text) {
  for (const auto& d : drawn)
    if (d.text == text) return &d;
  return nullptr;
}

// With the rupee sign as the symbol, the amounts expected below read "Rs.", its replacement in the
// PDF text.
StatementHeading heading(std::string label = "2025-04-01 to 2026-03-31") {
  return {"\u20B9", std::move(label), "15/05/2025, 10:30:00"};
}

json::object section(const char* group, double subtotal, json::array ledgers) {
  return {{"group_id", std::string("grp-") + group}, {"group_name", group}, {"ledgers", std::move(ledgers)},
          {"subtotal", subtotal}};
}
json::object ledger(const char* name, double amount) {
  return {{"id", std::string("led-") + name}, {"name", name}, {"amount", amount}};
}

TEST(StatementPdf, FileNamesFollowTheKindAndSlug) {
  EXPECT_EQ(statementFileName(kDayBook, "all-time", ".pdf"), "day-book-all-time.pdf");
  EXPECT_EQ(statementFileName(kBalanceSheet, "2025-05-15", ".xlsx"), "balance-sheet-2025-05-15.xlsx");
}

TEST(StatementPdf, LedgerStatementLayout) {
  json::object statement{
      {"ledger", {{"id", "led-x"}, {"name", "Caf\u00E9 \u0930 Supplies"}}},
      {"group", {{"id", "grp-x"}, {"name", "Sundry Creditors"}}},
      {"opening_debit", 0},
      {"opening_credit", 1000},
      {"rows", json::array{json::object{{"voucher_id", "v1"}, {"voucher_number", "PAY-20250515-000001-EXTRA"},
                                        {"voucher_type", "payment"}, {"date", "2025-05-15"},
                                        {"narration", "Paid \u20B9400 against bill 12 for the month of April"},
                                        {"debit", 400}, {"credit", 0}, {"running_balance", -600}},
                           json::object{{"voucher_id", "v2"}, {"voucher_number", "JRN-1"},
                                        {"voucher_type", "journal"}, {"date", "2025-05-16"},
                                        {"narration", ""}, {"debit", 0}, {"credit", 0.5},
                                        {"running_balance", -600.5}}}},
      {"total_debit", 400},
      {"total_credit", 1000.5},
      {"closing_debit", 0},
      {"closing_credit", 600.5}};
  const auto drawn = texts(ledgerStatementPdf(statement, heading()));
  // The accented letter survives, while the Devanagari one becomes a question mark.
  const auto* title = find(drawn, "Ledger: Caf\u00E9 ? Supplies");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->x, 14);
  EXPECT_EQ(title->y, 18);
  EXPECT_EQ(title->size, 16);
  EXPECT_EQ(title->align, "left");
  ASSERT_NE(find(drawn, "Group: Sundry Creditors \u00B7 Period: 2025-04-01 to 2026-03-31"), nullptr);
  EXPECT_EQ(find(drawn, "Debit")->x, 138);
  EXPECT_EQ(find(drawn, "Debit")->align, "right");
  EXPECT_EQ(find(drawn, "Particulars")->x, 78);
  const auto* opening = find(drawn, "Opening Balance");
  ASSERT_NE(opening, nullptr);
  EXPECT_TRUE(opening->bold);
  EXPECT_NE(find(drawn, "Rs.1000.00"), nullptr);
  EXPECT_NE(find(drawn, "PAY-20250515-000"), nullptr);                 // number cut to 16
  // The cut counts the rupee sign as one character, so the 30 kept characters print as 32.
  EXPECT_NE(find(drawn, "Paid Rs.400 against bill 12 for "), nullptr);  // narration: 30, then safe
  EXPECT_NE(find(drawn, "\u2014"), nullptr);                           // no narration
  EXPECT_EQ(find(drawn, "Rs.0.00"), nullptr);                          // zero figures stay blank
  EXPECT_EQ(find(drawn, "Rs.0.50")->x, 196);
  // Rows every 4.5 mm under the opening row.
  EXPECT_DOUBLE_EQ(find(drawn, "2025-05-16")->y - find(drawn, "2025-05-15")->y, 4.5);
  EXPECT_NE(find(drawn, "TOTALS"), nullptr);
  EXPECT_NE(find(drawn, "Rs.1000.50"), nullptr);
  EXPECT_NE(find(drawn, "Closing Balance: Rs.600.50 Cr"), nullptr);
}

TEST(StatementPdf, DayBookBreaksPagesBelowTheLastLine) {
  DayBook book;
  // Each day takes 78 mm: 6 for the date, four vouchers of 17.5 and a gap of 2. Twelve days need
  // 936, more than two pages can hold.
  for (int d = 0; d < 12; ++d) {
    DayBookDay day{"2025-05-" + std::to_string(28 - d), {}};
    for (int v = 0; v < 4; ++v) {
      // d * 10 + v keeps the voucher numbers distinct, as v stays below 10: day 1 has SAL-10 to
      // SAL-13. That makes a lookup by number unambiguous.
      day.vouchers.push_back({"v", "sales", "SAL-" + std::to_string(d * 10 + v), "POS " + std::string(100, 'n'),
                              "pos", 250, {{"Dr", "Cash-in-Hand", 250}, {"Cr", "Sales A/c", 250}}});
    }
    book.days.push_back(std::move(day));
    book.count += 4;
  }
  const auto pdf = dayBookPdf(book, heading("All Time"));
  const auto drawn = texts(pdf);
  EXPECT_GT(pdf.pageCount(), 2);
  const auto* title = find(drawn, "Day Book");
  EXPECT_EQ(title->y, 20);
  EXPECT_NE(find(drawn, "Period: All Time  |  48 vouchers  |  Generated: 15/05/2025, 10:30:00"), nullptr);
  // The list is in drawing order, so a change of page marks the first text of that page. It must
  // stand at 20, and 270 is the lowest line allowed.
  int page = 1;
  for (const auto& d : drawn) {
    EXPECT_LE(d.y, 270) << d.text;
    if (d.page != page) {  // the first line of every new page is at the top
      EXPECT_EQ(d.y, 20) << d.text;
      page = d.page;
    }
  }
  const auto* date = find(drawn, "2025-05-28");
  EXPECT_EQ(date->size, 11);
  EXPECT_TRUE(date->bold);
  const auto* voucher = find(drawn, "SALES  SAL-0");
  EXPECT_EQ(voucher->x, 18);
  const auto* debit = find(drawn, "  Dr Cash-in-Hand");
  const auto* credit = find(drawn, "    Cr Sales A/c");
  EXPECT_EQ(debit->x, 22);
  EXPECT_EQ(debit->size, 7.5);
  EXPECT_DOUBLE_EQ(credit->y - debit->y, 4);
  // "POS " takes 4 of the 80 characters, which leaves 76 of the 100 letters; the two blanks in
  // front are added after the cut.
  EXPECT_NE(find(drawn, "  POS " + std::string(76, 'n')), nullptr);  // first 80 characters
  // A date heading below y 250 moves to the next page.
  for (const auto& d : drawn)
    if (d.size == 11) EXPECT_LE(d.y, 250) << d.text;
}

TEST(StatementPdf, TrialBalanceGroupsAndTotals) {
  // The rows come in neither group nor name order: Sales before Bank, and "UPI" before "cash".
  json::object tb{{"rows", json::array{
                               json::object{{"ledger_id", "a"}, {"ledger_name", "Sales A/c"}, {"group_name", "Sales Accounts"},
                                            {"debit_total", 0}, {"credit_total", 900}, {"net_debit", 0}, {"net_credit", 900}},
                               json::object{{"ledger_id", "b"}, {"ledger_name", "UPI / Bank"}, {"group_name", "Bank Accounts"},
                                            {"debit_total", 600}, {"credit_total", 0}, {"net_debit", 600}, {"net_credit", 0}},
                               json::object{{"ledger_id", "c"}, {"ledger_name", "cash-in-Hand with a very long name indeed"},
                                            {"group_name", "Bank Accounts"}, {"debit_total", 300}, {"credit_total", 0},
                                            {"net_debit", 300}, {"net_credit", 0}}}},
                  {"debit_total", 900},
                  {"credit_total", 900}};
  const auto drawn = texts(trialBalancePdf(tb, heading()));
  EXPECT_EQ(find(drawn, "Group")->x, 100);
  EXPECT_EQ(find(drawn, "Debit")->x, 150);
  const auto* bank = find(drawn, "Bank Accounts");
  const auto* sales = find(drawn, "Sales Accounts");
  EXPECT_LT(bank->y, sales->y);  // groups by name
  EXPECT_TRUE(bank->bold);
  EXPECT_EQ(bank->size, 8.5);
  const auto* longName = find(drawn, "  cash-in-Hand with a very long name ind");  // 40 in all
  const auto* upi = find(drawn, "  UPI / Bank");
  ASSERT_NE(longName, nullptr);
  // By plain byte order "UPI" would come before "cash", since ASCII capitals sort ahead of small
  // letters, so this fails if case is not folded.
  EXPECT_LT(longName->y, upi->y);  // ledgers by name, case aside
  EXPECT_DOUBLE_EQ(upi->y - longName->y, 4);
  const auto* totals = find(drawn, "TOTALS");
  EXPECT_EQ(totals->size, 10);
  EXPECT_EQ(drawn.back().text, "Rs.900.00");
}

TEST(StatementPdf, ResultBandGoesToANewPageBelow260) {
  // 44 income ledgers end the income section at y 248.5; the expense section still starts on
  // the page (its heading is above 250) and ends at y 264, below 260: the result moves on.
  json::array many;
  for (int i = 0; i < 44; ++i) many.push_back(ledger(("Ledger " + std::to_string(i)).c_str(), 10));
  json::object pl{{"income", json::array{section("Sales Accounts", 440, many)}},
                  {"expense", json::array{section("Indirect Expenses", 0, {})}},
                  {"income_total", 440},
                  {"expense_total", 0},
                  {"net_profit", 440}};
  const auto pdf = profitAndLossPdf(pl, heading());
  const auto drawn = texts(pdf);
  EXPECT_EQ(find(drawn, "Profit & Loss Statement")->size, 18);
  EXPECT_EQ(find(drawn, "INCOME")->page, 1);
  EXPECT_EQ(find(drawn, "EXPENSE")->page, 1);
  // From the heading's end at y 35, 7 for the band, 45 lines of 4.5 (the group and its 44 ledgers)
  // and a gap of 4 give 248.5. The expense section then adds 7 + 4.5 + 4 to reach 264.
  EXPECT_EQ(find(drawn, "EXPENSE")->y, 248.5);
  const auto* result = find(drawn, "NET PROFIT");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->size, 13);
  EXPECT_TRUE(result->bold);
  EXPECT_EQ(result->page, 2);
  EXPECT_EQ(find(drawn, "  Ledger 0")->x, 18);
  EXPECT_EQ(drawn.back().text, "Rs.440.00");
  EXPECT_EQ(drawn.back().x, 196);

  // With no income groups, that section is just its band and gaps. The negative gross_profit has
  // to choose the loss word.
  json::object loss{{"income", json::array{}}, {"expense", json::array{section("Purchase Accounts", 50, {ledger("Purchase A/c", 50)})}},
                    {"income_total", 0}, {"expense_total", 50}, {"gross_profit", -50}};
  const auto trading = texts(tradingAccountPdf(loss, heading()));
  EXPECT_NE(find(trading, "INCOME (Sales + Direct Incomes)"), nullptr);
  EXPECT_NE(find(trading, "EXPENSE (Purchases + Direct Expenses)"), nullptr);
  EXPECT_NE(find(trading, "GROSS LOSS"), nullptr);
  EXPECT_EQ(trading.back().text, "Rs.50.00");  // the absolute result
  // The heading ends at 35, income adds 7 + 4 and expense 7 + 9 + 4, so the page check sees y 66,
  // well under 260.
  EXPECT_EQ(trading.back().page, 1);
}

TEST(StatementPdf, BalanceSheetSidesAndTotals) {
  // The totals differ here, 1500 against 1100, so each side must print its own member; the layout
  // neither checks nor forces a balance. 1100 is 200 + 1000 - 100.
  json::object bs{{"assets", json::array{section("Cash-in-Hand", 1500, {ledger("Cash A/c", 1500)})}},
                  {"liabilities", json::array{section("Sundry Creditors", 200, {ledger("Acme", 200)})}},
                  {"equity", json::array{section("Capital Account", 1000, {ledger("Owner's Capital A/c", 1000)})}},
                  {"asset_total", 1500}, {"liability_total", 200}, {"equity_total", 1000},
                  {"retained_pl", -100}, {"total_left", 1500}, {"total_right", 1100}};
  const auto drawn = texts(balanceSheetPdf(bs, heading("2025-05-15")));
  EXPECT_NE(find(drawn, "As of 2025-05-15"), nullptr);
  // find compares whole texts, so this is the side's band and not "Total Liabilities & Equity".
  // The y comparisons below hold because this small sheet fits on one page.
  const double liabilities = find(drawn, "Liabilities & Equity")->y;
  EXPECT_LT(liabilities, find(drawn, "Sundry Creditors")->y);
  EXPECT_LT(find(drawn, "Sundry Creditors")->y, find(drawn, "Capital Account")->y);
  EXPECT_LT(find(drawn, "Capital Account")->y, find(drawn, "Retained P&L")->y);
  // A retained loss keeps its minus sign, unlike the result band of the profit and loss, which
  // prints the absolute figure beside a word.
  EXPECT_NE(find(drawn, "Rs.-100.00"), nullptr);
  EXPECT_LT(find(drawn, "Total Liabilities & Equity")->y, find(drawn, "Assets")->y);
  EXPECT_NE(find(drawn, "Rs.1100.00"), nullptr);
  EXPECT_EQ(drawn[drawn.size() - 2].text, "Total Assets");
  EXPECT_EQ(drawn.back().text, "Rs.1500.00");
}

}  // namespace
}  // namespace qv::accounting
