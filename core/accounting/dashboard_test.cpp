/*
 * Checks the dashboard's figures and texts against a real book in the test fixture. Most tests
 * post vouchers or close years through the store, compute the dashboard again, and compare either
 * the Dashboard itself or its JSON with the statements and with sums worked by hand. The later
 * ones run the close and re-open wrappers, including refused and failed closes, and check that the
 * active year moves or stays with the outcome. Expected years and labels depend on the fixture's
 * date.
 */
#include "core/accounting/dashboard.h"

#include <gtest/gtest.h>

#include "core/accounting/balance_sheet.h"
#include "core/accounting/book_fixture.h"
#include "core/accounting/profit_and_loss.h"

namespace qv::accounting {
namespace {

using namespace testing;
namespace json = boost::json;

// GoogleTest builds this anew for each test, so every test starts with its own book and the
// default groups and ledgers. A failed assertion in SetUp keeps the test body from running.
struct DashboardTest : ::testing::Test {
  Book book;  // 15 January 2026: FY 2025-26 (2025-04-01 to 2026-03-31) is active
  void SetUp() override { ASSERT_TRUE(book.store.seedDefaultsIfNeeded()); }
  // Computed from the store on each call, so it shows whatever the test has changed since the last
  // one.
  json::object view() { return toJson(dashboardOf(book.store)); }
};

TEST_F(DashboardTest, AnEmptyBookShowsZerosBalancedAndNoActivity) {
  const Dashboard d = dashboardOf(book.store);
  EXPECT_EQ(d.groups, book.store.getGroups().size());
  EXPECT_EQ(d.ledgers, book.store.getLedgers().size());
  // Without this the two comparisons above would also pass if seeding had stored nothing.
  EXPECT_GT(d.groups, 0u);
  EXPECT_EQ(d.vouchers, 0u);
  EXPECT_TRUE(d.recent.empty());
  EXPECT_TRUE(d.closures.empty());
  EXPECT_FALSE(d.last_closure);

  const json::object v = toJson(d);
  EXPECT_EQ(v.at("income_total").to_number<double>(), 0);
  EXPECT_EQ(v.at("expense_total").to_number<double>(), 0);
  EXPECT_EQ(v.at("net").at("label"), "Net Profit");  // zero counts as a profit
  EXPECT_EQ(v.at("net").at("amount").to_number<double>(), 0);
  EXPECT_EQ(v.at("balance_sheet").at("status"), "Balanced");
  EXPECT_TRUE(v.at("bars").is_null());  // "No P&L activity yet."
  EXPECT_TRUE(v.at("last_closure").is_null());
  EXPECT_EQ(v.at("reopen_prompt"), "");
  EXPECT_EQ(v.at("fiscal_year").at("label"), "FY 2025-26");
  EXPECT_EQ(v.at("fiscal_year").at("ytd").at("label"), "YTD Profit");
}

// The one-scan figures must be the statements' own: all-time profit and loss, the balance
// sheet with no as-of date, and the profit and loss over the active year, on a book with
// vouchers before, inside and after the year and opening balances.
TEST_F(DashboardTest, FiguresMatchTheStatementsTheyStandFor) {
  // Both ledgers start with an opening balance. Rent's 50 counts as expense in the profit and
  // loss, and the bank's 2000 only in the balance sheet.
  const std::string bank = book.ledger("Bank", G.current_assets, 2000, DEBIT);
  const std::string rent = book.ledger("Rent", G.indirect_expenses, 50, DEBIT);
  book.on("2024-05-01", {debit(L.cash, 400), credit(L.sales, 400)});  // before the year
  book.on("2025-04-01", {debit(bank, 1000), credit(L.sales, 1000)});  // its first day
  book.on("2025-09-10", {debit(L.sales_return, 120), credit(L.cash, 120)});
  book.on("2025-11-30", {debit(rent, 300), credit(bank, 300)});
  book.on("2026-03-31", {debit(L.purchase, 250.55), credit(L.cash, 250.55)});  // its last day
  book.on("2026-04-01", {debit(L.cash, 75), credit(L.sales, 75)});  // after it
  // The credit names a ledger the book does not have. The voucher still counts among the seven,
  // but its 10 must not turn up as income.
  book.on("2025-10-01", {debit(L.cash, 10), credit("no-such-ledger", 10)});

  // The comparisons with the statements use exact equality on purpose: the same vouchers through
  // the same calculation should give the same doubles, and a tolerance could hide a range mixed up
  // by a small amount.
  const Dashboard d = dashboardOf(book.store);
  const ProfitAndLoss all = computeProfitAndLoss(book.store, {});
  const ProfitAndLoss year = computeProfitAndLoss(book.store, {"2025-04-01", "2026-03-31"});
  const BalanceSheet sheet = computeBalanceSheet(book.store, "");
  EXPECT_EQ(d.income_total, all.income_total);
  EXPECT_EQ(d.expense_total, all.expense_total);
  EXPECT_EQ(d.net_profit, all.net_profit);
  EXPECT_EQ(d.year_income, year.income_total);
  EXPECT_EQ(d.year_expense, year.expense_total);
  EXPECT_EQ(d.year_net_profit, year.net_profit);
  EXPECT_EQ(d.asset_total, sheet.asset_total);
  EXPECT_EQ(d.liability_total, sheet.liability_total);
  EXPECT_EQ(d.equity_total, sheet.equity_total);
  EXPECT_EQ(d.retained_pl, sheet.retained_pl);
  EXPECT_EQ(d.total_left, sheet.total_left);
  EXPECT_EQ(d.total_right, sheet.total_right);

  // And the figures themselves, worked by hand.
  EXPECT_DOUBLE_EQ(d.income_total, 400 + 1000 - 120 + 75);
  // Rent's opening of 50, its voucher of 300 and the purchase of 250.55 make 600.55.
  EXPECT_DOUBLE_EQ(d.expense_total, 50 + 300 + 250.55);
  // The 400 from May 2024 and the 75 from 1 April 2026 fall outside the year, while the 1000 on
  // its first day counts: 880 instead of 1355.
  EXPECT_DOUBLE_EQ(d.year_income, 1000 - 120);
  EXPECT_DOUBLE_EQ(d.year_expense, 50 + 300 + 250.55);  // the opening counts in every year
  // 880 - 600.55. The purchase on 31 March is part of it, so the last day has to be included in
  // the range.
  EXPECT_DOUBLE_EQ(d.year_net_profit, 279.45);
  EXPECT_EQ(d.vouchers, 7u);

  const json::object v = toJson(d);
  EXPECT_EQ(v.at("fiscal_year").at("ytd").at("label"), "YTD Profit");
  EXPECT_DOUBLE_EQ(v.at("fiscal_year").at("ytd").at("amount").to_number<double>(), 279.45);
  // The larger total fills its bar; the other is in proportion.
  EXPECT_EQ(v.at("bars").at("income_pct").to_number<double>(), 100);
  EXPECT_NEAR(v.at("bars").at("expense_pct").to_number<double>(), 600.55 / 1355 * 100, 1e-9);
}

// Covers a profit, a loss and the zero between them. Both vouchers lie in the active year, so the
// all-time and the year's result are equal and one amount serves for both.
TEST_F(DashboardTest, ResultsAreLabelledBySign) {
  struct Case {
    double sales, purchase;  // both in the active year
    const char* net;
    const char* ytd;
    double amount;
    const char* journalWord;
  } cases[] = {
      {500, 200, "Net Profit", "YTD Profit", 300, "profit"},
      {200, 200, "Net Profit", "YTD Profit", 0, "profit"},
      {100, 350.25, "Net Loss", "YTD Loss", 250.25, "loss"},
  };
  for (const auto& c : cases) {
    // A new book per case, since vouchers left from the case before would add to the totals.
    Book fresh;
    ASSERT_TRUE(fresh.store.seedDefaultsIfNeeded());
    fresh.on("2025-06-01", {debit(L.cash, c.sales), credit(L.sales, c.sales)});
    fresh.on("2025-06-02", {debit(L.purchase, c.purchase), credit(L.cash, c.purchase)});
    const json::object v = toJson(dashboardOf(fresh.store));
    EXPECT_EQ(v.at("net").at("label"), c.net) << c.amount;
    EXPECT_DOUBLE_EQ(v.at("net").at("amount").to_number<double>(), c.amount);
    // The flag has to agree with the label, also at zero.
    EXPECT_EQ(v.at("net").at("positive").as_bool(), std::string(c.net) == "Net Profit");
    EXPECT_EQ(v.at("fiscal_year").at("ytd").at("label"), c.ytd);
    EXPECT_EQ(v.at("fiscal_year").at("net").at("label"), c.net);
    // The dialog takes its word from the year's result: 100 - 350.25 = -250.25 must read loss.
    EXPECT_EQ(v.at("close_dialog").at("journal_before").as_string(),
              std::string("Auto-creates a journal voucher dated 2026-03-31 that debits every income "
                          "ledger, credits every expense ledger, and routes the net ") +
                  c.journalWord + " to ");
  }
}

TEST_F(DashboardTest, UnbalancedOpeningsShowTheirDifference) {
  // A credit opening of 500 with no debit opening against it, so the two sides of the sheet differ
  // by exactly that amount.
  book.ledger("Loan", G.current_liab, 500, CREDIT);
  const json::object sheet = view().at("balance_sheet").as_object();
  EXPECT_EQ(sheet.at("status"), "Unbalanced");
  EXPECT_FALSE(sheet.at("balanced").as_bool());
  EXPECT_EQ(sheet.at("diff").to_number<double>(), 500);
  EXPECT_EQ(sheet.at("liability_total").to_number<double>(), 500);
}

TEST_F(DashboardTest, RecentVouchersAreTheFiveMostRecentlyAdded) {
  for (int i = 1; i <= 7; ++i) {
    Voucher fields;
    fields.type = i == 7 ? "payment" : "sales";
    // Dates run from January to July 2025, so the first three lie before the active year. The
    // fifth voucher shown is that of March, which proves that the recent list is not limited to
    // the year.
    fields.date = "2025-0" + std::to_string(i) + "-01";
    fields.narration = i == 6 ? "" : "Sale " + std::to_string(i);
    // Two debit lines against one credit, so a total taken from the first line alone would be
    // wrong: for the seventh voucher 70 + 0.5 = 70.5.
    fields.entries = {debit(L.cash, 10 * i), debit(L.upi_bank, 0.5), credit(L.sales, 10 * i + 0.5)};
    book.store.addVoucher(std::move(fields));
  }
  const Dashboard d = dashboardOf(book.store);
  EXPECT_EQ(d.vouchers, 7u);
  ASSERT_EQ(d.recent.size(), 5u);
  // The recent list has to follow the store's own order, so it is compared with the first five
  // stored vouchers and not with dates.
  const std::vector<Voucher> stored = book.store.getVouchers();
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(d.recent[i].id, stored[i].id);
    EXPECT_EQ(d.recent[i].number, stored[i].number);
  }
  EXPECT_EQ(d.recent[0].type, "payment");
  EXPECT_EQ(d.recent[0].date, "2025-07-01");
  EXPECT_EQ(d.recent[0].debit_total, 70.5);  // both debit lines, no credit
  EXPECT_EQ(d.recent[1].narration, "");     // shown as "—"
  EXPECT_EQ(d.recent[4].narration, "Sale 3");
}

TEST_F(DashboardTest, ClosuresShowTheFiveNewestAndTheReopenPromptNamesTheLast) {
  book.on("2025-06-01", {debit(L.purchase, 40), credit(L.cash, 40)});  // FY 2025-26: a loss
  // Each close moves the active year on by one, so six of them close 2025-26 to 2030-31 and leave
  // 2031-32 active, although the clock stays in January 2026.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(closeFiscalYear(book.store).ok) << i;
  const Dashboard d = dashboardOf(book.store);
  ASSERT_EQ(d.closures.size(), 5u);
  EXPECT_EQ(d.closures.front().from, "2030-04-01");  // newest first
  EXPECT_EQ(d.closures.back().from, "2026-04-01");   // the oldest (2025-26) is not shown
  EXPECT_EQ(d.year.label, "FY 2031-32");
  ASSERT_TRUE(d.last_closure);
  EXPECT_EQ(d.last_closure->from, "2030-04-01");

  const json::object v = toJson(d);
  EXPECT_EQ(v.at("reopen_prompt"),
            "Re-open the most recent FY (2030-04-01 to 2031-03-31)? This deletes the closing journal "
            "voucher and sets the active FY back to that period.");
  const json::object newest = v.at("closures").at(0).as_object();
  EXPECT_EQ(newest.at("to"), "2031-03-31");
  EXPECT_EQ(newest.at("closed_at"), "2026-01-15T05:00:00.000Z");
  // That year had no income or expense, and a result of zero counts as a profit.
  EXPECT_TRUE(newest.at("profit").as_bool());

  // The first year's loss, once five newer closures are undone.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(reopenLastFiscalYear(book.store).ok);
  const json::object first = view().at("closures").at(0).as_object();
  EXPECT_FALSE(first.at("profit").as_bool());
  // The loss is stored as a negative result and shown as a plain 40, with the flag alone telling
  // it from a profit.
  EXPECT_EQ(first.at("amount").to_number<double>(), 40);
}

TEST(NextFiscalYearLabel, MovesBothYearsOn) {
  // The second case covers the turn of the century, where the end year goes from 00 to 01 while
  // the start year keeps all its digits.
  const struct {
    const char* label;
    const char* next;
  } cases[] = {
      {"FY 2025-26", "FY 2026-27"},
      {"FY 2099-00", "FY 2100-01"},
      {"FY 2025-25", "FY 2026-26"},  // a year starting on 1 January
      {"FY 2009-10", "FY 2010-11"},
  };
  for (const auto& c : cases) EXPECT_EQ(nextFiscalYearLabel(c.label), c.next) << c.label;
}

// Both years come from the active one: the title and the dates name FY 2025-26, and the notice
// names the year that a close would start.
TEST_F(DashboardTest, CloseDialogTextsNameTheActiveAndTheNextYear) {
  const json::object dialog = view().at("close_dialog").as_object();
  EXPECT_EQ(dialog.at("title"), "Close FY 2025-26");
  EXPECT_EQ(dialog.at("intro"),
            "You're about to close FY 2025-26 (2025-04-01 \u2192 2026-03-31) and start a new fiscal year.");
  EXPECT_EQ(dialog.at("journal_ledger"), "Owner's Capital A/c");
  EXPECT_EQ(dialog.at("notice"),
            "After closing, FY-filtered reports will default to the new year (FY 2026-27). Past vouchers "
            "remain accessible via custom date ranges. You can re-open the last FY from the dashboard if "
            "needed.");
}

TEST_F(DashboardTest, CloseAndReopenAreWordedAsTheMessageLineShowsThem) {
  // No income or expense: nothing to post.
  DashboardOutcome closed = closeFiscalYearFromDashboard(book.store, true);
  EXPECT_TRUE(closed.ok);
  EXPECT_EQ(closed.message, "FY 2025-26 closed. New FY started.");

  // The first close has made FY 2026-27 active, so this date lies in the open year and gives the
  // next close a result to post.
  book.on("2026-05-01", {debit(L.cash, 100), credit(L.sales, 100)});
  closed = closeFiscalYearFromDashboard(book.store, true);
  EXPECT_EQ(closed.message, "FY 2026-27 closed \u00B7 closing journal posted. New FY started.");
  EXPECT_EQ(dashboardOf(book.store).year.label, "FY 2027-28");

  DashboardOutcome reopened = reopenFiscalYearFromDashboard(book.store);
  EXPECT_TRUE(reopened.ok);
  EXPECT_EQ(reopened.message, "Last FY re-opened.");
  EXPECT_EQ(dashboardOf(book.store).year.label, "FY 2026-27");
  // The closing journal had cleared the sales ledger for that year, so a profit of 100 is back
  // only if re-opening deleted the journal as well.
  EXPECT_EQ(dashboardOf(book.store).year_net_profit, 100);  // the closing journal is gone

  // Undoes the first closure too, so the next attempt finds an empty history and must be refused.
  ASSERT_TRUE(reopenFiscalYearFromDashboard(book.store).ok);
  reopened = reopenFiscalYearFromDashboard(book.store);
  EXPECT_FALSE(reopened.ok);
  EXPECT_EQ(reopened.message, "Failed: No closures to undo.");
  EXPECT_EQ(toJson(reopened), (json::object{{"ok", false}, {"message", "Failed: No closures to undo."}}));
}

TEST_F(DashboardTest, RefusedClosesComeBackAsTheAlertsText) {
  (void)book.store.saveAccountingSettings(
      json::parse(R"({"fy_history":[{"from":"2025-04-01","to":"2026-03-31",)"
                  R"("closed_at":"2026-01-01T00:00:00.000Z","net_profit":0}]})")
          .as_object());
  // The settings list the active year as closed already, so the close is refused and the reason
  // reaches the message behind "Failed: ".
  DashboardOutcome closed = closeFiscalYearFromDashboard(book.store, true);
  EXPECT_FALSE(closed.ok);
  EXPECT_EQ(closed.message, "Failed: FY 2025-26 is already closed.");

  (void)book.store.saveAccountingSettings(json::parse(R"({"fy_history":[]})").as_object());
  // The history is empty again, so this close gets past the check above and fails at storing
  // instead.
  book.env.local.failWrite(1);
  closed = closeFiscalYearFromDashboard(book.store, true);
  EXPECT_FALSE(closed.ok);
  EXPECT_EQ(closed.message, "Failed: " + std::string(CLOSE_NOT_STORED));
  // A close that could not be stored must leave the old year active.
  EXPECT_EQ(dashboardOf(book.store).year.label, "FY 2025-26");
}

}  // namespace
}  // namespace qv::accounting
