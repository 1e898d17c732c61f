/*
 * Runs sales, returns, floats and cash counts through the stores and checks the report, the stored
 * close and the ledger posting that come out. The checkout, the returns and the close in the
 * fixture work on one shared record store, so what a sale writes is what the report reads. Tests
 * move the clock by hand, which decides the report a sale falls into and whether the day can be
 * closed again. Report figures are in paise, while typed amounts and voucher entries are in
 * rupees.
 */
#include "core/pos/day_close.h"

#include <gtest/gtest.h>

#include <map>

#include "core/accounting/posting.h"
#include "core/platform/test_services.h"
#include "core/pos/checkout.h"
#include "core/pos/returns.h"

namespace qv::pos {
namespace {

using boost::json::parse;

// Members are built in declaration order and each one takes those above it, so the services must
// stay first, then the record store, the two stores, and the classes that work on both.
struct DayCloseTest : ::testing::Test {
  platform::TestServices env;  // 15 January 2026, 10:30 local time
  storage::RecordStore records{env.services()};
  PosStore store{records};
  accounting::AccountingStore book{records};
  Checkout checkout{store, book};
  Returns returns{store, book};
  DayClose days{store, book};

  void SetUp() override {
    store.saveProducts(parse(R"([{"id":"tea","name":"Tea","price":80},
                                 {"id":"bun","name":"Bun","price":12}])").as_array());
    store.saveAppSettings(parse(R"({"show_customer_details":false})").as_object());
  }

  // One tea per `units`, paid as given.
  PosTransaction sell(int units, std::string mode, std::string received = "", bool payLater = false) {
    // The cart takes the first stored product, so tea must stay first in the seeded list. With the
    // received text left empty the sale counts as paid in full: two teas in cash add 160 to the
    // cash taken.
    CartState c = checkout.emptyCart();
    c = addWithQuantity(c, store.listJson(keys::kProducts)[0], "product", std::to_string(units)).cart;
    c.paymentMode = std::move(mode);
    c.receivedText = std::move(received);
    c.payLater = payLater;
    const CheckoutOutcome out = checkout.completeSale(c);
    EXPECT_EQ(out.event, CheckoutEvent::SaleRecorded) << out.reason;
    // A minute passes after each sale so that it does not share its time with a close that
    // follows; the start of a report is exclusive.
    env.clock.advance(60'000);
    return *out.sale;
  }
  CashCount total(std::string counted, std::string openingFloat = "") {
    return {std::move(openingFloat), std::move(counted), {}};
  }
};

// The cash kept is 80 + 160 + 80 = 320, the float 1500.50 and the cash refund 80, so the drawer
// should hold 1740.50. UPI money and unpaid amounts stay out of that sum.
TEST_F(DayCloseTest, ExpectedCashOfADay) {
  sell(1, "Cash", "100");        // 80 kept, 20 change handed back
  sell(2, "Cash");               // 160
  sell(1, "UPI");                // 80 by UPI
  sell(1, "UPI", "30");          // 30 by UPI, 50 still due
  const auto later = sell(3, "Cash", "", true);  // 240 pay later
  const auto refunded = sell(1, "Cash");         // 80, then refunded in cash
  ASSERT_TRUE(returns.recordReturn({refunded.id, {{0, 1}}, "Cash", ""}).ok);
  // A return set against the due moves no cash. It shows in refunds_due only, and pay_later_billed
  // still holds the full 240 of that sale plus the 50 left open on the part-paid one.
  ASSERT_TRUE(returns.recordReturn({later.id, {{0, 1}}, "Adjust against due", ""}).ok);

  const DayReport r = days.report("1500.50");
  EXPECT_EQ(r.sales, 6);
  EXPECT_EQ(r.opening_float, 150050);
  EXPECT_EQ(r.cash_taken, 8000 + 16000 + 8000);
  EXPECT_EQ(r.upi_taken, 8000 + 3000);
  EXPECT_EQ(r.pay_later_billed, 5000 + 24000);
  EXPECT_EQ(r.refunds_cash, 8000);
  EXPECT_EQ(r.refunds_due, 8000);
  EXPECT_EQ(r.refunds_upi, 0);
  EXPECT_EQ(r.expected_cash, 150050 + 32000 - 8000);
  // A float that is no amount counts as none in the view.
  EXPECT_EQ(days.report("abc").opening_float, 0);
}

TEST_F(DayCloseTest, TheFloatEnteredAtTheStartCountsUntilTheClose) {
  EXPECT_EQ(days.setOpeningFloat("-1"), "The opening float must be an amount of 0 or more.");
  EXPECT_EQ(days.setOpeningFloat("750.5"), "");
  EXPECT_EQ(days.storedOpeningFloat(), "750.50");
  sell(1, "Cash");
  EXPECT_EQ(days.report("").opening_float, 75050);
  EXPECT_EQ(days.report("100").opening_float, 10000);  // typed at the close, it wins
  // The stored float of 750.50 and one tea at 80 make 830.50, so this count leaves no difference.
  const CloseResult z = days.closeDay(total("830.50"));
  ASSERT_TRUE(z.ok) << z.reason;
  EXPECT_EQ(z.record->difference, 0);
  // The next report starts without a float.
  EXPECT_EQ(days.storedOpeningFloat(), "");
  EXPECT_EQ(days.report("").opening_float, 0);
  EXPECT_EQ(days.setOpeningFloat(""), "");
  // Empty text removes the key itself instead of storing an empty float.
  EXPECT_FALSE(env.local.getItem(keys::kOpeningFloat));
}

// The first case adds up to 2000 + 1500 + 200 + 20 + 5 + 4 = 3729 rupees. A blank count is
// skipped, as in the second case; when all counts are blank and no total is typed, nothing was
// counted and the count is refused. A typed "0" is a count, so an empty drawer can still be
// closed.
TEST_F(DayCloseTest, CountingCash) {
  const struct {
    std::vector<std::pair<int, std::string>> notes;
    std::string total;
    int64_t paise;  // -1: refused
    std::string reason;
  } cases[] = {
      {{{2000, "1"}, {500, "3"}, {100, "2"}, {20, "1"}, {5, "1"}, {1, "4"}}, "", 372900, ""},
      {{{500, "2"}, {10, " "}}, "99", 100000, ""},  // a count wins over the total
      {{}, "640.50", 64050, ""},
      {{}, "0", 0, ""},
      {{{500, ""}}, "", -1, "Enter the counted cash, as a total or by notes and coins."},
      {{{500, "1.5"}}, "", -1, "Count each note and coin as a whole number of 0 or more."},
      {{{500, "-1"}}, "", -1, "Count each note and coin as a whole number of 0 or more."},
      {{{300, "1"}}, "", -1, "There is no note or coin of 300."},
      {{}, "-5", -1, "The counted cash must be an amount of 0 or more."},
      {{}, "lots", -1, "The counted cash must be an amount of 0 or more."},
  };
  for (const auto& c : cases) {
    const CountResult r = countCash({"", c.total, c.notes});
    EXPECT_EQ(r.ok, c.paise >= 0) << c.total << " " << r.reason;
    if (c.paise >= 0) {
      EXPECT_EQ(r.paise, c.paise);
    } else {
      EXPECT_EQ(r.reason, c.reason);
    }
  }
}

TEST_F(DayCloseTest, AShortCloseIsPostedOnceAndTheNextReportStartsAfterIt) {
  sell(2, "Cash");  // 160
  const CloseResult z = days.closeDay(total("650", "500"));  // expected 660: 10 short
  ASSERT_TRUE(z.ok) << z.reason;
  EXPECT_EQ(z.record->number, "Z-20260115");
  EXPECT_EQ(z.record->report.expected_cash, 66000);
  EXPECT_EQ(z.record->difference, -1000);

  std::string ledgerId;
  for (const auto& l : book.getLedgers()) {
    if (l.name == "Cash Over / Short") ledgerId = l.id;
  }
  ASSERT_FALSE(ledgerId.empty());
  const auto journal = book.getVouchers().front();
  EXPECT_EQ(journal.type, "journal");
  // The source reference ties the journal to its close through the record's id.
  EXPECT_EQ(journal.source_ref, "dayclose:" + z.record->id);
  ASSERT_EQ(journal.entries.size(), 2u);
  EXPECT_EQ(journal.entries[0].ledger_id, ledgerId);
  // Voucher amounts are in rupees and carry no sign here: the difference of -1000 paise is posted
  // as 10. The order of the entries shows the direction, with the difference ledger first when
  // short and the cash ledger first when over.
  EXPECT_EQ(journal.entries[0].amount, 10);
  EXPECT_EQ(journal.entries[1].ledger_id, "led-cash");

  // A day closes once.
  EXPECT_EQ(days.closeDay(total("0")).reason, "The day 15/01/2026 is already closed.");
  // Sales after the close belong to the next report; the next day closes over, on the same ledger.
  env.clock.advance(1000);
  // This sale is later than the close, so it alone makes up the next report. The 500 typed at the
  // first close does not carry over, and the next day expects just 80 against the 85 counted.
  sell(1, "Cash");
  EXPECT_EQ(days.report("").sales, 1);
  env.clock.advance(24 * 3600'000);
  const CloseResult next = days.closeDay(total("85"));
  ASSERT_TRUE(next.ok) << next.reason;
  EXPECT_EQ(next.record->difference, 500);
  int cashOverShortLedgers = 0;
  for (const auto& l : book.getLedgers()) cashOverShortLedgers += l.name == "Cash Over / Short";
  EXPECT_EQ(cashOverShortLedgers, 1);
  EXPECT_EQ(book.getVouchers().front().entries[0].ledger_id, "led-cash");
  EXPECT_EQ(days.getCloses().size(), 2u);
  EXPECT_EQ(days.getCloses().front().number, "Z-20260116");

  // An even count posts nothing.
  env.clock.advance(24 * 3600'000);
  const size_t vouchers = book.getVouchers().size();
  ASSERT_TRUE(days.closeDay(total("0")).ok);
  EXPECT_EQ(book.getVouchers().size(), vouchers);
}

// Lets one write fail per attempt, a later one each time, until the close gets through. After each
// refusal the whole storage must equal the snapshot taken before, which shows that writes already
// made were undone.
TEST_F(DayCloseTest, ACloseThatCannotBeStoredLeavesNothingBehind) {
  sell(1, "Cash");
  std::map<std::string, std::optional<std::string>> before;
  for (const auto& key : env.local.keys()) before[key] = env.local.getItem(key);
  int failing = 1;
  for (; failing < 10; ++failing) {
    env.local.failWrite(failing);
    // 70 against the expected 80 leaves a difference, so the close has to write to the book as
    // well as its own record.
    const CloseResult r = days.closeDay(total("70"));
    if (r.ok) break;
    EXPECT_EQ(r.reason, "The day was not closed: storage is full or unavailable. Nothing was changed.");
    std::map<std::string, std::optional<std::string>> after;
    for (const auto& key : env.local.keys()) after[key] = env.local.getItem(key);
    EXPECT_EQ(after, before) << "write " << failing;
  }
  EXPECT_GT(failing, 2);  // the close and the book were each refused once
  EXPECT_EQ(days.getCloses().size(), 1u);
}

TEST_F(DayCloseTest, TheReportPrintsOnTheRollAndA4) {
  sell(1, "Cash");
  // 50 + 20 = 70 is counted against 80, which gives the "Short" line of 10.00 looked for below.
  const CloseResult z = days.closeDay({"", "", {{500, "0"}, {50, "1"}, {20, "1"}}});
  ASSERT_TRUE(z.ok) << z.reason;
  const ReceiptConfig config = store.getReceiptConfig();
  const std::string roll = buildDayReportDocument(z.record->report, &*z.record, config, "₹", "thermal");
  EXPECT_NE(roll.find("Z REPORT"), std::string::npos);
  EXPECT_NE(roll.find("62mm"), std::string::npos);
  EXPECT_NE(roll.find("₹50 \u00D7 1"), std::string::npos);
  EXPECT_NE(roll.find("Short"), std::string::npos);
  EXPECT_NE(roll.find("₹10.00"), std::string::npos);
  // A null record asks for the X view, here of the report that began after the close.
  const std::string a4 = buildDayReportDocument(days.report(""), nullptr, config, "₹", "A4");
  EXPECT_NE(a4.find("X REPORT"), std::string::npos);
  EXPECT_NE(a4.find("size:A4"), std::string::npos);
  EXPECT_NE(buildDayReportDocument(z.record->report, &*z.record, config, "₹", "A5").find("size:A5"),
            std::string::npos);
}

}  // namespace
}  // namespace qv::pos
