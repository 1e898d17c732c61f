/*
 * Exercises the choice of the active fiscal year, the close with and without a closing journal,
 * and the re-open, on books held in test storage. The CloseTest cases seed the default chart, post
 * dated vouchers, run the operation and read the outcome, the voucher list and the settings back.
 * Order matters within a test: a close moves the stored start forward, so a second close works on
 * the next year. Failed writes are injected one at a time to show that vouchers and settings
 * change together.
 */
#include "core/accounting/fiscal_year.h"

#include <gtest/gtest.h>

#include "core/accounting/balance_sheet.h"
#include "core/accounting/book_fixture.h"
#include "core/accounting/profit_and_loss.h"
#include "core/platform/json_text.h"

namespace qv::accounting {
namespace {

using namespace testing;
namespace json = boost::json;

// Flattens the entries into one text, so a single comparison checks their order, side, ledger and
// amount. Two fixed decimals turn 250.5 into "250.50", and each entry ends in "; ", so expected
// texts end in a blank.
std::string describe(const std::vector<VoucherEntry>& entries) {
  std::string out;
  for (const auto& e : entries) {
    char amount[32];
    std::snprintf(amount, sizeof amount, "%.2f", e.amount);
    out += e.type + " " + e.ledger_id + " " + amount + "; ";
  }
  return out;
}

// The label joins the start year to the last two digits of the end date's year, so a year running
// January to December reads "FY 2025-25". A start month and day of 0 fall back to 1 April.
TEST(FiscalYear, ActiveYearFollowsTheLocalCalendarUntilAClose) {
  struct Case {
    int offsetMinutes;
    int year, month, day, hour, minute;  // UTC
    const char* stored;                  // settings JSON, or null for none
    const char* from;
    const char* to;
    const char* label;
  } cases[] = {
      // 23:59 on 31 March and 00:00 on 1 April, local time in UTC+05:30
      {330, 2025, 3, 31, 18, 29, nullptr, "2024-04-01", "2025-03-31", "FY 2024-25"},
      {330, 2025, 3, 31, 18, 30, nullptr, "2025-04-01", "2026-03-31", "FY 2025-26"},
      {0, 2025, 3, 31, 23, 59, nullptr, "2024-04-01", "2025-03-31", "FY 2024-25"},
      {0, 2025, 4, 1, 0, 0, nullptr, "2025-04-01", "2026-03-31", "FY 2025-26"},
      {330, 2025, 6, 1, 0, 0, R"({"fy_start_month":1,"fy_start_day":1})", "2025-01-01",
       "2025-12-31", "FY 2025-25"},
      {330, 2025, 6, 1, 0, 0, R"({"fy_start_month":0,"fy_start_day":0})", "2025-04-01",
       "2026-03-31", "FY 2025-26"},
      // A stored start holds even after the calendar has passed its end.
      {330, 2030, 6, 1, 0, 0, R"({"current_fy_start":"2023-04-01"})", "2023-04-01",
       "2024-03-31", "FY 2023-24"},
      {330, 2030, 6, 1, 0, 0, R"({"current_fy_start":"2024-02-29"})", "2024-02-29",
       "2025-02-28", "FY 2024-25"},
  };
  for (const auto& c : cases) {
    Book book;
    // The offset is added to UTC: 18:30 on 31 March plus 330 minutes is 00:00 on 1 April, so the
    // new year begins locally while UTC is still in March.
    book.env.clock.setOffsetMinutes(c.offsetMinutes);
    book.at(c.year, c.month, c.day, c.hour, c.minute);
    if (c.stored) {
      (void)book.store.saveAccountingSettings(json::parse(c.stored).as_object());
    }
    const FiscalYear year = getCurrentFiscalYear(book.store);
    EXPECT_EQ(year.from, c.from) << c.day << " " << c.hour << ":" << c.minute;
    EXPECT_EQ(year.to, c.to) << c.from;
    EXPECT_EQ(year.label, c.label) << c.from;
  }
}

// The chart is seeded before each test because the vouchers post to its ledgers. A failed
// assertion in SetUp keeps the test body from running on an empty chart.
struct CloseTest : ::testing::Test {
  Book book;  // 15 January 2026: FY 2025-26 is active
  void SetUp() override { ASSERT_TRUE(book.store.seedDefaultsIfNeeded()); }

  // Sales of 1000 less returns of 100 and purchases of 300 give a profit of 600, and the same 600
  // is left in cash. The three vouchers use up journal serials 1 to 3.
  void tradeInTheYear() {
    book.on("2025-06-01", {debit(L.cash, 1000), credit(L.sales, 1000)});
    book.on("2025-06-02", {debit(L.sales_return, 100), credit(L.cash, 100)});
    book.on("2025-06-03", {debit(L.purchase, 300), credit(L.cash, 300)});
  }
  // Reads the stored text beneath the accounting store, so a before and after comparison notices
  // any change in it. The marker keeps a missing key distinct from one holding empty text.
  std::string raw(std::string_view key) { return book.env.local.getItem(key).value_or("<absent>"); }
  // This is the last serial taken, not the next one: it reads 3 when the next number will end in
  // 0004.
  int64_t journalSerial() {
    return book.store.getAccountingSettings().last_serials.get("journal");
  }
};

TEST_F(CloseTest, ClosingJournalMovesTheResultIntoCapital) {
  tradeInTheYear();
  const int64_t serialBefore = journalSerial();
  const CloseOutcome outcome = closeFiscalYear(book.store);
  // Must be fatal on failure, since the optional closure is dereferenced on the next line.
  ASSERT_TRUE(outcome.ok) << outcome.reason;
  const FiscalYearClosure& closure = *outcome.closure;
  EXPECT_EQ(closure.from, "2025-04-01");
  EXPECT_EQ(closure.to, "2026-03-31");
  EXPECT_EQ(closure.net_profit, 600.00);
  EXPECT_EQ(closure.closed_at, "2026-01-15T05:00:00.000Z");

  // Relies on the closing voucher standing first in the list.
  const Voucher closing = book.store.getVouchers().front();
  EXPECT_EQ(closure.closing_voucher_id, closing.id);
  EXPECT_EQ(closing.type, "journal");
  // The voucher is dated on the last day of the closed year, not on the day of the close, so it
  // falls inside the range whose result it clears. Its number still carries the day of the close.
  EXPECT_EQ(closing.date, "2026-03-31");
  EXPECT_EQ(closing.source, "manual");
  EXPECT_EQ(serialBefore, 3);
  EXPECT_EQ(closing.number, "JRN-20260115-0004");  // the journal serial advances
  EXPECT_EQ(closing.narration, "Closing entries for FY 2025-26 — net profit 600.00");
  // Each income and expense balance is reversed: sales stood at 1000 credit and are debited,
  // returns and purchases are credited. Capital takes the difference, 1000 - 100 - 300 = 600, so
  // both sides total 1000.
  EXPECT_EQ(describe(closing.entries),
            "debit led-sales 1000.00; credit led-sales-return 100.00; "
            "credit led-purchase 300.00; credit led-capital 600.00; ");

  const AccountingSettings settings = book.store.getAccountingSettings();
  // The next year starts on the day after the closed one ends, even though the clock still stands
  // in January 2026.
  EXPECT_EQ(settings.current_fy_start, "2026-04-01");
  ASSERT_TRUE(settings.fy_history);
  ASSERT_EQ(settings.fy_history->size(), 1u);
  EXPECT_EQ(settings.fy_history->at(0).closing_voucher_id, closing.id);
  EXPECT_EQ(getCurrentFiscalYear(book.store).label, "FY 2026-27");

  // The closed year's income and expense are now zero and the sheet still balances.
  EXPECT_EQ(computeProfitAndLoss(book.store, {"2025-04-01", "2026-03-31"}).net_profit, 0);
  const BalanceSheet sheet = computeBalanceSheet(book.store, "");
  // The profit now sits in the capital ledger, so none is left to show as retained; counting it in
  // both places would make equity 1200.
  EXPECT_EQ(sheet.retained_pl, 0);
  EXPECT_EQ(sheet.equity_total, 600);
  EXPECT_EQ(sheet.total_left, sheet.total_right);
}

// A lone purchase makes the result negative. The closure keeps the sign, while the narration says
// "net loss" with the positive amount and capital moves to the debit side.
TEST_F(CloseTest, ALossIsDebitedToCapital) {
  book.on("2025-06-03", {debit(L.purchase, 250.5), credit(L.cash, 250.5)});
  const CloseOutcome outcome = closeFiscalYear(book.store);
  ASSERT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.closure->net_profit, -250.5);
  const Voucher closing = book.store.getVouchers().front();
  EXPECT_EQ(closing.narration, "Closing entries for FY 2025-26 — net loss 250.50");
  EXPECT_EQ(describe(closing.entries), "credit led-purchase 250.50; debit led-capital 250.50; ");
}

TEST_F(CloseTest, NoVoucherWithoutIncomeOrExpenseOrWhenNotAskedFor) {
  struct Case {
    const char* date;  // of a sale, or null for a year with only a capital voucher
    bool post;
    double net;
  } cases[] = {{nullptr, true, 0}, {"2026-06-01", false, 1000}};  // FY 2025-26, then 2026-27
  // Both cases run on the same book, so their order matters: the first close makes FY 2026-27
  // active, and the second case's sale is dated in that year.
  for (const auto& c : cases) {
    if (c.date) {
      book.on(c.date, {debit(L.cash, 1000), credit(L.sales, 1000)});
    } else {
      book.on("2025-06-01", {debit(L.cash, 500), credit(L.capital, 500)});
    }
    // Counted after the posting above, so that a difference can only come from the close.
    const size_t vouchersBefore = book.store.getVouchers().size();
    const int64_t serialBefore = journalSerial();
    const CloseOutcome outcome = closeFiscalYear(book.store, c.post);
    ASSERT_TRUE(outcome.ok) << c.post;
    // The result is recorded even when no journal is posted: the second case keeps its 1000.
    EXPECT_EQ(outcome.closure->net_profit, c.net);
    EXPECT_FALSE(outcome.closure->closing_voucher_id) << c.post;
    EXPECT_FALSE(toJson(outcome).at("closure").as_object().contains("closing_voucher_id"));
    EXPECT_EQ(book.store.getVouchers().size(), vouchersBefore) << c.post;
    EXPECT_EQ(journalSerial(), serialBefore) << c.post;
  }
  EXPECT_EQ(book.store.getAccountingSettings().fy_history->size(), 2u);
}

// The second close succeeds on a year the clock has not reached yet. What is refused is closing a
// year that the history already lists.
TEST_F(CloseTest, ClosingTwiceClosesSuccessiveYearsButNeverOneYearTwice) {
  tradeInTheYear();
  ASSERT_TRUE(closeFiscalYear(book.store).ok);
  const CloseOutcome second = closeFiscalYear(book.store);
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(second.closure->from, "2026-04-01");
  EXPECT_EQ(book.store.getAccountingSettings().current_fy_start, "2027-04-01");

  // History restored from a backup already holding the active year.
  Book restored;
  ASSERT_TRUE(restored.store.seedDefaultsIfNeeded());
  (void)restored.store.saveAccountingSettings(
      json::parse(R"({"fy_history":[{"from":"2025-04-01","to":"2026-03-31",)"
                  R"("closed_at":"2026-01-01T00:00:00.000Z","net_profit":0}]})")
          .as_object());
  // The sale gives the year a result, so a close that wrongly went ahead would leave a closing
  // voucher and change the count below.
  restored.on("2025-06-01", {debit(L.cash, 1000), credit(L.sales, 1000)});
  // Taken after the sale, because posting a voucher advances the journal serial kept in these
  // settings.
  const std::string settingsBefore = restored.env.local.getItem(ACC_SETTINGS_KEY).value();
  const size_t vouchersBefore = restored.store.getVouchers().size();
  const CloseOutcome refused = closeFiscalYear(restored.store);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.reason, "FY 2025-26 is already closed.");
  EXPECT_EQ(platform::toJsonText(toJson(refused)),
            R"({"ok":false,"reason":"FY 2025-26 is already closed."})");
  EXPECT_EQ(restored.store.getVouchers().size(), vouchersBefore);
  EXPECT_EQ(restored.env.local.getItem(ACC_SETTINGS_KEY).value(), settingsBefore);
}

TEST_F(CloseTest, ReopenUndoesTheLastCloseEvenWhenItsVoucherIsGone) {
  EXPECT_EQ(reopenLastFiscalYear(book.store).reason, "No closures to undo.");
  tradeInTheYear();
  const size_t vouchersBefore = book.store.getVouchers().size();

  ASSERT_TRUE(closeFiscalYear(book.store).ok);
  ASSERT_TRUE(reopenLastFiscalYear(book.store).ok);
  EXPECT_EQ(book.store.getVouchers().size(), vouchersBefore);  // the closing journal is removed
  EXPECT_EQ(getCurrentFiscalYear(book.store).label, "FY 2025-26");

  // Accepted because the re-open took the year out of the history; had the entry stayed, this
  // close would be refused as a repeat.
  const CloseOutcome again = closeFiscalYear(book.store);
  ASSERT_TRUE(again.ok);
  // With the voucher already gone, the re-open has nothing to delete but must still restore the
  // start date and drop the history entry.
  book.store.deleteVoucher(*again.closure->closing_voucher_id);  // deleted by hand
  ASSERT_TRUE(reopenLastFiscalYear(book.store).ok);
  const AccountingSettings settings = book.store.getAccountingSettings();
  EXPECT_EQ(settings.current_fy_start, "2025-04-01");
  ASSERT_TRUE(settings.fy_history);
  EXPECT_TRUE(settings.fy_history->empty());
  EXPECT_EQ(book.store.getVouchers().size(), vouchersBefore);
  EXPECT_EQ(reopenLastFiscalYear(book.store).reason, "No closures to undo.");
}

TEST_F(CloseTest, AStorageFailureInTheMiddleLeavesBookAndYearAsTheyWere) {
  tradeInTheYear();
  // Both write the voucher list, then the settings: fail either, and nothing may change.
  const auto failEachWrite = [&](auto operation, std::string_view reason, const char* year) {
    // The second round is the telling one: the failure comes after the voucher list's turn, so
    // that list must also end up as it was.
    for (const int failing : {1, 2}) {
      const std::string vouchersBefore = raw(ACC_VOUCHERS_KEY);
      const std::string settingsBefore = raw(ACC_SETTINGS_KEY);
      book.env.local.failWrite(failing);
      EXPECT_EQ(operation(), reason) << failing;
      EXPECT_EQ(raw(ACC_VOUCHERS_KEY), vouchersBefore) << failing;
      EXPECT_EQ(raw(ACC_SETTINGS_KEY), settingsBefore) << failing;
      // Asked through the store as well as from the raw text, so that a year changed only in
      // memory would be noticed.
      EXPECT_EQ(getCurrentFiscalYear(book.store).label, year) << failing;
    }
  };
  failEachWrite([&] { return closeFiscalYear(book.store).reason; }, CLOSE_NOT_STORED,
                "FY 2025-26");
  EXPECT_EQ(book.store.getVouchers().size(), 3u);
  // Once storage works again the close goes through, with one closing journal.
  ASSERT_TRUE(closeFiscalYear(book.store).ok);
  // Three trading vouchers plus one closing journal: the two failed attempts left none behind.
  EXPECT_EQ(book.store.getVouchers().size(), 4u);
  // The expected label is the later year, because a failed re-open leaves the close in force.
  failEachWrite([&] { return reopenLastFiscalYear(book.store).reason; }, REOPEN_NOT_STORED,
                "FY 2026-27");
  EXPECT_EQ(book.store.getVouchers().size(), 4u);
}

}  // namespace
}  // namespace qv::accounting
