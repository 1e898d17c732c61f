/*
 * Checks the exported sheets cell by cell by turning the rows into JSON text and comparing it with
 * the expected lines. Most statements are small hand-built JSON objects, so the layout is tested
 * without a book; the day book rows first pass through dayBook, so that test covers the grouping
 * and the sheet together.
 */
#include "core/accounting/statement_sheets.h"

#include <gtest/gtest.h>

#include "core/platform/json_text.h"

namespace qv::accounting {
namespace {

namespace json = boost::json;

// One line of JSON per row of the first sheet, so a spacer row shows as [] and a blank cell as "",
// distinct from a written 0. at() throws when the sheet or its rows are missing, which fails the
// test.
std::string rowsText(const json::array& sheets) {
  std::string out;
  for (const auto& row : sheets.at(0).at("rows").as_array()) out += platform::toJsonText(row) + "\n";
  return out;
}

TEST(StatementSheets, LedgerSheetNames) {
  // The accented case is exactly 30 characters: 6 + 1 for the first word and its space, 4 times 3
  // + 1 for the next four, and 7 for the last. In UTF-8 it takes 56 bytes, so a cut that counted
  // bytes would shorten it. With " Ltd" added, the cut must give the same 30 characters.
  const struct {
    const char* ledger;
    const char* sheet;
  } cases[] = {
      {"Cash-in-Hand", "Cash-in-Hand"},
      {"Sundry Debtors - Walk-in Customers Ltd", "Sundry Debtors - Walk-in Custo"},  // first 30
      {"HDFC Bank A/c", "HDFC Bank A-c"},
      {"a:b\\c/d?e*f[g]h", "a-b-c-d-e-f-g-h"},
      {"'Quoted'", "-Quoted-"},
      {"R\u00E9sum\u00E9 \u0930\u0935\u093F \u0930\u0935\u093F \u0930\u0935\u093F \u0930\u0935\u093F Traders",
       "R\u00E9sum\u00E9 \u0930\u0935\u093F \u0930\u0935\u093F \u0930\u0935\u093F \u0930\u0935\u093F Traders"},  // 30 characters
      {"R\u00E9sum\u00E9 \u0930\u0935\u093F \u0930\u0935\u093F \u0930\u0935\u093F \u0930\u0935\u093F Traders Ltd",
       "R\u00E9sum\u00E9 \u0930\u0935\u093F \u0930\u0935\u093F \u0930\u0935\u093F \u0930\u0935\u093F Traders"},
      {"", "Ledger"},
      {"   ", "Ledger"},
  };
  for (const auto& c : cases) EXPECT_EQ(ledgerSheetName(c.ledger), c.sheet) << c.ledger;
}

TEST(StatementSheets, LedgerStatementRows) {
  // The opening credit of 1000 less the payment of 400 leaves a credit of 600, which is -600 as a
  // running balance. The total credit of 1000 is the opening alone, as the only row is a debit.
  json::object statement{{"ledger", {{"name", "Acme Traders: North/East"}}},
                         {"group", {{"name", "Sundry Creditors"}}},
                         {"opening_debit", 0}, {"opening_credit", 1000},
                         {"rows", json::array{json::object{{"voucher_number", "PAY-1"}, {"voucher_type", "payment"},
                                                           {"date", "2025-05-15"}, {"narration", "Part payment"},
                                                           {"debit", 400}, {"credit", 0}, {"running_balance", -600}}}},
                         {"total_debit", 400}, {"total_credit", 1000},
                         {"closing_debit", 0}, {"closing_credit", 600}};
  const auto sheets = ledgerStatementSheets(statement, "All Time");
  EXPECT_EQ(sheets.at(0).at("name"), "Acme Traders- North-East");
  // The heading keeps the colon and slash that the sheet name replaces. The opening row writes its
  // zero debit as 0, while the payment's zero credit and the closing zero debit are blank.
  EXPECT_EQ(rowsText(sheets),
            "[\"Ledger: Acme Traders: North/East\"]\n"
            "[\"Group: Sundry Creditors\"]\n"
            "[\"Period: All Time\"]\n"
            "[]\n"
            "[\"Date\",\"Voucher\",\"Type\",\"Particulars\",\"Debit\",\"Credit\",\"Running Balance\"]\n"
            "[\"\",\"\",\"\",\"Opening Balance\",0,1000,-1000]\n"
            "[\"2025-05-15\",\"PAY-1\",\"payment\",\"Part payment\",400,\"\",-600]\n"
            "[\"\",\"\",\"\",\"TOTALS\",400,1000,\"\"]\n"
            "[\"\",\"\",\"\",\"Closing\",\"\",600,\"\"]\n");
}

TEST(StatementSheets, ProfitAndLossAndBalanceSheetRows) {
  // The subtotal is present in the input but must not appear in the rows; the contra ledger keeps
  // its minus sign.
  const json::object sales{{"group_name", "Sales Accounts"}, {"subtotal", 900},
                           {"ledgers", json::array{json::object{{"name", "Sales A/c"}, {"amount", 1000}},
                                                   json::object{{"name", "Sales Return A/c"}, {"amount", -100}}}}};
  // The expense list is empty while its total is 1200, which shows that the sheet copies totals
  // and does not add up rows. 900 - 1200 = -300 must come out as "Net Loss" with 300.
  const json::object pl{{"income", json::array{sales}}, {"expense", json::array{}},
                        {"income_total", 900}, {"expense_total", 1200}, {"net_profit", -300}};
  const auto sheets = profitAndLossSheets(pl, "All Time");
  EXPECT_EQ(sheets.at(0).at("name"), "P&L");
  EXPECT_EQ(rowsText(sheets),
            "[\"Profit & Loss Statement\"]\n[\"Period: All Time\"]\n[]\n"
            "[\"Section\",\"Group\",\"Ledger\",\"Amount\"]\n"
            "[\"Income\",\"Sales Accounts\",\"Sales A/c\",1000]\n"
            "[\"Income\",\"Sales Accounts\",\"Sales Return A/c\",-100]\n"
            "[\"Income Total\",\"\",\"\",900]\n[]\n"
            "[\"Expense Total\",\"\",\"\",1200]\n[]\n"
            "[\"Net Loss\",\"\",\"\",300]\n");
  // The income and expense lists are absent here, so the builder must also cope with missing
  // fields. The first row holds the title and the last the result, where 0 reads as a gross
  // profit.
  const auto trading = tradingAccountSheets(
      json::object{{"income_total", 0}, {"expense_total", 0}, {"gross_profit", 0}}, "x");
  EXPECT_EQ(trading.at(0).at("name"), "Trading Account");
  EXPECT_EQ(trading.at(0).at("rows").as_array().front().as_array().front(), "Trading Account");
  EXPECT_EQ(trading.at(0).at("rows").as_array().back().as_array().front(), "Gross Profit");

  // With nothing in any section, the retained row and both totals must still be written, each with
  // 0 and not a blank.
  const json::object bs{{"assets", json::array{}}, {"liabilities", json::array{}}, {"equity", json::array{}},
                        {"retained_pl", 0}, {"total_left", 0}, {"total_right", 0}};
  EXPECT_EQ(rowsText(balanceSheetSheets(bs, "2025-05-15")),
            "[\"Balance Sheet\"]\n[\"As of 2025-05-15\"]\n[]\n"
            "[\"Side\",\"Group\",\"Ledger\",\"Amount\"]\n"
            "[\"Equity\",\"Retained P&L\",\"\",0]\n[]\n"
            "[\"TOTAL ASSETS\",\"\",\"\",0]\n[\"TOTAL LIAB+EQ\",\"\",\"\",0]\n");
}

TEST(StatementSheets, DayBookHasOneRowPerEntry) {
  // led-gone is deliberately not in the map, so the second entry of the receipt must come out with
  // an empty ledger name and still keep its row.
  LedgerNames names{{"led-cash", "Cash-in-Hand"}, {"led-sales", "Sales A/c"}};
  json::array vouchers{
      json::object{{"id", "v2"}, {"type", "receipt"}, {"number", "RCT-2"}, {"date", "2025-05-16"},
                   {"narration", "Received"}, {"source", "manual"},
                   {"entries", json::array{json::object{{"ledger_id", "led-cash"}, {"amount", 50}, {"type", "debit"}},
                                           json::object{{"ledger_id", "led-gone"}, {"amount", 50}, {"type", "credit"}}}}},
      json::object{{"id", "v1"}, {"type", "sales"}, {"number", "SAL-1"}, {"date", "2025-05-15"},
                   {"narration", "POS 1 \u2014 Asha"}, {"source", "pos"},
                   {"entries", json::array{json::object{{"ledger_id", "led-cash"}, {"amount", 100}, {"type", "debit"}},
                                           json::object{{"ledger_id", "led-sales"}, {"amount", 100}, {"type", "credit"}}}}}};
  // An empty type takes both vouchers. Turnover counts the debit side only: 50 + 100 = 150, not
  // 300.
  const DayBook book = dayBook(vouchers, "", names);
  EXPECT_EQ(book.count, 2);
  EXPECT_EQ(book.turnover, 150);
  ASSERT_EQ(book.days.size(), 2u);
  EXPECT_EQ(book.days[0].date, "2025-05-16");
  EXPECT_EQ(rowsText(dayBookSheets(book, "All Time")),
            "[\"Day Book\"]\n[\"Period: All Time\"]\n[]\n"
            "[\"Date\",\"Type\",\"Voucher #\",\"Side\",\"Ledger\",\"Amount\",\"Narration\"]\n"
            "[\"2025-05-16\",\"receipt\",\"RCT-2\",\"Dr\",\"Cash-in-Hand\",50,\"Received\"]\n"
            "[\"2025-05-16\",\"receipt\",\"RCT-2\",\"Cr\",\"\",50,\"Received\"]\n"
            "[\"2025-05-15\",\"sales\",\"SAL-1\",\"Dr\",\"Cash-in-Hand\",100,\"POS 1 \u2014 Asha\"]\n"
            "[\"2025-05-15\",\"sales\",\"SAL-1\",\"Cr\",\"Sales A/c\",100,\"POS 1 \u2014 Asha\"]\n");
  // The filter leaves the sales voucher alone, and both count and turnover follow the filtered
  // list.
  EXPECT_EQ(dayBook(vouchers, "sales", names).count, 1);
  EXPECT_EQ(dayBook(vouchers, "sales", names).turnover, 100);
}

}  // namespace
}  // namespace qv::accounting
