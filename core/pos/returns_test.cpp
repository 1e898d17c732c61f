/*
 * Runs returns end to end on in-memory test services: a real checkout makes the sale, and a return
 * is then checked through its note, the stock, the ledgers and the raw storage. The fixture is
 * rebuilt for each test, but within a test the returns build on each other, because each accepted
 * one lowers what is left. The expected figures therefore depend on the order of the calls.
 */
#include "core/pos/returns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "core/accounting/posting.h"
#include "core/platform/test_services.h"
#include "core/pos/checkout.h"
#include "core/pos/rounding.h"

namespace qv::pos {
namespace {

using boost::json::parse;

// Members are built in the order declared, and each one needs those above it: the stores use the
// records, and the checkout and the returns use both stores.
struct ReturnsTest : ::testing::Test {
  platform::TestServices env;  // 15 January 2026, 10:30 local time
  storage::RecordStore records{env.services()};
  PosStore store{records};
  accounting::AccountingStore book{records};
  Checkout checkout{store, book};
  Returns returns{store, book};

  void SetUp() override {
    // The three items cover the stock cases: tea is tracked with a cost price, the bun is
    // untracked, and the wrap is a service.
    store.saveProducts(parse(R"([
      {"id":"tea","name":"Tea","price":80,"track_stock":true,"cost_price":50,"current_qty":10},
      {"id":"bun","name":"Bun","price":12}])").as_array());
    store.saveServices(parse(R"([{"id":"wrap","name":"Gift wrap","price":30}])").as_array());
    store.saveAppSettings(parse(R"({"show_customer_details":false})").as_object());
  }

  // Must run before the sale, since a sale records the tax in force when it is made. The prices
  // count as exclusive of tax.
  void taxAt18() { ASSERT_TRUE(records.writeJson(keys::kTaxSettings, parse(R"({"enabled":true,"rate":18})"))); }

  // 2 × Tea 80, 3 × Bun 12, 1 × Gift wrap 30, with the cart's payment and discount.
  PosTransaction sell(bool payLater = false, std::string discount = "", std::string mode = "flat",
                      std::string received = "") {
    // The basket comes to 160 + 36 + 30 = 226 before discount and tax. Leaving the received text
    // empty makes a sale that is paid in full unless payLater is set.
    CartState c = checkout.emptyCart();
    c = addWithQuantity(c, store.listJson(keys::kProducts)[0], "product", "2").cart;
    c = addWithQuantity(c, store.listJson(keys::kProducts)[1], "product", "3").cart;
    c = addWithQuantity(c, store.listJson(keys::kServices)[0], "service", "1").cart;
    c.payLater = payLater;
    c.discountValue = std::move(discount);
    c.discountMode = std::move(mode);
    c.receivedText = std::move(received);
    const CheckoutOutcome out = checkout.completeSale(c);
    // EXPECT is used because the ASSERT macros cannot appear in a function that returns a value.
    EXPECT_EQ(out.event, CheckoutEvent::SaleRecorded) << out.reason;
    return *out.sale;
  }
  double stockOf(const char* id) {
    for (const auto& p : store.getProducts()) {
      // The result −1 stands for a product without a stock figure as well as for an unknown one.
      if (p.id == id) return p.current_qty.value_or(-1);
    }
    return -1;
  }
  // Net debit (debit − credit) of each ledger over every voucher of the book.
  std::map<std::string, double> balances() {
    std::map<std::string, double> by;
    for (const auto& v : book.getVouchers()) {
      for (const auto& e : v.entries) by[e.ledger_id] += e.type == accounting::DEBIT ? e.amount : -e.amount;
    }
    // Rounded once after adding up, so that exact comparisons with 0 are not upset by
    // floating-point residue.
    for (auto& [ledger, amount] : by) amount = roundMoney(amount);
    return by;
  }
};

TEST_F(ReturnsTest, QuantitiesAreCappedByWhatIsLeft) {
  // All the cases share this one sale and run in order. The first takes one of the two teas, the
  // fourth takes the other, and the fifth then finds 0 left; refused cases must not change the
  // count.
  const PosTransaction sale = sell();
  const struct {
    std::vector<std::pair<int, double>> quantities;
    std::string mode;
    std::string refusal;  // empty: accepted
  } cases[] = {
      {{{0, 1}}, "Cash", ""},
      {{{0, 2}}, "Cash", "Only 1 of Tea can still be returned."},
      {{{0, 0.5}, {0, 0.6}}, "Cash", "Only 1 of Tea can still be returned."},
      {{{0, 1}}, "UPI", ""},
      {{{0, 0.001}}, "Cash", "Only 0 of Tea can still be returned."},
      {{{1, 3.0}, {2, 1}}, "Cash", ""},
      {{{1, 0.001}}, "Cash", "Only 0 of Bun can still be returned."},
      {{{1, 0}}, "Cash", "Enter a quantity to return."},
      {{}, "Cash", "Enter a quantity to return."},
      {{{1, -1}}, "Cash", "Quantities to return must be numbers of 0 or more."},
      {{{7, 1}}, "Cash", "The sale has no such line."},
      {{{1, 1}}, "Adjust against due", "Only a sale that was not paid in full can be adjusted against its due."},
      {{{1, 1}}, "Cheque", "Choose how the refund is paid."},
  };
  for (const auto& c : cases) {
    const ReturnResult r = returns.recordReturn({sale.id, c.quantities, c.mode, "faulty"});
    EXPECT_EQ(r.ok, c.refusal.empty()) << c.refusal << " / " << r.reason;
    if (!c.refusal.empty()) {
      EXPECT_EQ(r.reason, c.refusal);
    }
  }
  EXPECT_EQ(returns.recordReturn({"nope", {{0, 1}}, "Cash", ""}).reason, "The sale was not found.");
  const auto left = *returns.returnableLines(sale.id);
  EXPECT_EQ(left[0].returnable, 0);
  EXPECT_EQ(left[1].returnable, 0);
  EXPECT_EQ(left[2].returned, 1);
  // Three of the cases are accepted, so the refused ones left no note behind.
  EXPECT_EQ(returns.creditNotesFor(sale.id).size(), 3u);
}

TEST_F(ReturnsTest, DiscountAndTaxAreSharedOutAndAddUpToTheBill) {
  taxAt18();
  const PosTransaction sale = sell(false, "10", "pct");
  // 160 + 36 + 30 = 226 before discount; 10% off: 203.40 net, 36.61 tax, 240.01 total.
  ASSERT_EQ(sale.subtotal, 203.4);
  // 18% of 203.40 is 36.612, which rounds to 36.61.
  ASSERT_EQ(sale.tax_amount, 36.61);
  ASSERT_EQ(sale.total, 240.01);

  // One of three lines: the buns (36 of 226) get 10% off and 18% tax.
  const ReturnResult buns = returns.recordReturn({sale.id, {{1, 3}}, "Cash", ""});
  ASSERT_TRUE(buns.ok) << buns.reason;
  // The buns weigh 36 of 226: 2260 paise of discount gives 360, 20340 of net gives 3240, and 3661
  // of tax gives 583.17, rounded to 583.
  EXPECT_EQ(buns.note->gross, 36);
  EXPECT_EQ(buns.note->discount_amount, 3.6);
  EXPECT_EQ(buns.note->subtotal, 32.4);
  EXPECT_EQ(buns.note->tax_amount, 5.83);
  EXPECT_EQ(buns.note->total, 38.23);

  // The rest in two more notes, one unit at a time for the tea: every note rounds, and still
  // the notes add up to the bill to the paisa.
  const ReturnResult tea1 = returns.recordReturn({sale.id, {{0, 1}}, "Cash", ""});
  // The cumulative tax runs 583, 1879, 3661, so the three notes carry 583, 1296 and 1782 paise.
  // The last note takes whatever rounding left over.
  const ReturnResult rest = returns.recordReturn({sale.id, {{0, 1}, {2, 1}}, "UPI", ""});
  ASSERT_TRUE(tea1.ok && rest.ok);
  int64_t net = 0, tax = 0, total = 0, lines = 0;
  for (const auto& note : returns.creditNotesFor(sale.id)) {
    net += std::llround(note.subtotal * 100);
    tax += std::llround(note.tax_amount * 100);
    total += std::llround(note.total * 100);
    // Adding the lines up separately proves that the split within each note loses nothing either.
    for (const auto& line : note.items) lines += std::llround((line.amount + line.tax) * 100);
  }
  EXPECT_EQ(net, 20340);
  EXPECT_EQ(tax, 3661);
  EXPECT_EQ(total, 24001);
  EXPECT_EQ(lines, 24001);
}

TEST_F(ReturnsTest, AFullReturnReversesTheSalesPostingsAndBringsTheStockBack) {
  taxAt18();
  // Not const, because looking up a ledger without entries through operator[] inserts it with 0.
  auto before = balances();
  const PosTransaction sale = sell(false, "25", "flat");
  EXPECT_EQ(stockOf("tea"), 8);
  const ReturnResult r = returns.recordReturn({sale.id, {{0, 2}, {1, 3}, {2, 1}}, "Cash", "wrong order"});
  ASSERT_TRUE(r.ok) << r.reason;
  // The sale is 226 − 25 = 201 net plus 36.18 tax, so the full refund must be exactly 237.18.
  EXPECT_EQ(r.note->total, sale.total);
  EXPECT_EQ(stockOf("tea"), 10);
  EXPECT_EQ(stockOf("bun"), -1);  // untracked: no stock figure appears

  const auto vouchers = book.getVouchers();
  ASSERT_EQ(vouchers.size(), 4u);  // sale, its cost, the return and the cost put back
  for (const auto& v : vouchers) EXPECT_TRUE(accounting::validateEntries(v.entries).ok) << v.number;
  // The book lists the latest voucher first, so the two vouchers of the return stand before those
  // of the sale.
  const auto& ret = vouchers[1];  // the return voucher, below its cost journal
  EXPECT_EQ(ret.type, "sales_return");
  EXPECT_EQ(ret.number, r.note->number);
  EXPECT_EQ(ret.source, "pos");
  EXPECT_EQ(ret.source_ref, r.note->id);
  EXPECT_EQ(vouchers[0].source_ref, r.note->id + ":cogs");

  // Cash, GST, stock and cost are back where they were; the income moved to Sales Return.
  auto after = balances();
  EXPECT_EQ(after["led-cash"], before["led-cash"]);
  EXPECT_EQ(after["led-gst-output"], 0);
  EXPECT_EQ(after["led-stock"], 0);
  EXPECT_EQ(after["led-cogs"], 0);
  // The map holds debit minus credit, so income is negative; negating the two income ledgers gives
  // the 201 debited to the return ledger.
  EXPECT_EQ(after["led-sales-return"], -(after["led-sales"] + after["led-service-income"]));
  EXPECT_EQ(after["led-sales-return"], sale.subtotal);

  // Posting the same note again replaces its vouchers.
  ASSERT_TRUE(accounting::postCreditNote(book, *r.note).ok);
  // The count stays at four, which shows that a repeated posting does not double the refund in the
  // books.
  EXPECT_EQ(book.getVouchers().size(), 4u);
}

TEST_F(ReturnsTest, RefundModesPostToTheirLedgers) {
  const PosTransaction later = sell(true);
  EXPECT_EQ(returns.refundModes(later).size(), 3u);
  const ReturnResult r = returns.recordReturn({later.id, {{1, 1}}, "Adjust against due", ""});
  ASSERT_TRUE(r.ok) << r.reason;
  const auto v = book.getVouchers().front();
  // Tax is off here, so the voucher has just two entries, and the 12 for one bun is credited to
  // the customer's debt instead of cash.
  ASSERT_EQ(v.entries.size(), 2u);
  EXPECT_EQ(v.entries[1].ledger_id, "led-debtors-default");
  EXPECT_EQ(v.entries[1].amount, 12);

  const PosTransaction paid = sell(false, "", "flat", "100");  // 226 billed, 100 received
  EXPECT_EQ(returns.refundModes(paid).size(), 3u);
  // The 30 for the wrap goes out by UPI, so it leaves the 126 owed untouched for the steps below.
  ASSERT_TRUE(returns.recordReturn({paid.id, {{2, 1}}, "UPI", ""}).ok);
  EXPECT_EQ(book.getVouchers().front().entries.back().ledger_id, "led-upi-bank");

  // Against the due only as far as it goes: 126 owed, one tea (80) set off, then 46 left.
  ASSERT_TRUE(returns.recordReturn({paid.id, {{0, 1}}, "Adjust against due", ""}).ok);
  EXPECT_EQ(returns.recordReturn({paid.id, {{0, 1}}, "Adjust against due", ""}).reason,
            "The refund of ₹80.00 is more than the ₹46.00 still due on this sale: refund it in Cash or UPI.");
  // Still possible after the refusal, since 36 fits within the 46 left; the refused attempt took
  // nothing from the due.
  EXPECT_TRUE(returns.recordReturn({paid.id, {{1, 3}}, "Adjust against due", ""}).ok);  // 36
}

TEST_F(ReturnsTest, ASaleWithReturnsCanNoLongerBeEdited) {
  const PosTransaction sale = sell();
  // Loading works before the return, so the refusal below can only come from the return itself.
  EXPECT_EQ(checkout.loadSaleForEdit(checkout.emptyCart(), sale.id).event, CheckoutEvent::SaleLoaded);
  ASSERT_TRUE(returns.recordReturn({sale.id, {{2, 1}}, "Cash", ""}).ok);
  const CheckoutOutcome edit = checkout.loadSaleForEdit(checkout.emptyCart(), sale.id);
  EXPECT_EQ(edit.event, CheckoutEvent::Refused);
  EXPECT_EQ(edit.reason, "Goods were returned against this sale, so it can no longer be edited.");
}

TEST_F(ReturnsTest, CreditNoteNumbers) {
  const platform::LocalDateTime day{2026, 1, 15};
  const struct {
    const char* templateText;
    int64_t serial;
    const char* number;
  } cases[] = {
      {"{YYYY}{MM}{DD}-INV-{SEQ:4}", 1, "CN-20260115-0001"},
      {"INV/{YY}-{MM}/{SEQ:3}", 7, "CN-2601-0007"},
      {"{DD}{MM}{YYYY}", 12, "CN-15012026-0012"},
      {"{YYYY}{MM}{DD}-INV-{SEQ:4}", 12345, "CN-0260115-12345"},
      {"SHOP-{SEQ}", 3, "CN-0003"},
  };
  // The rows cover a full date, a short year, day-first order, a serial that pushes out one
  // leading date digit, and a template without a date, which leaves a single dash.
  for (const auto& c : cases) {
    const std::string n = formatCreditNoteNumber(c.templateText, c.serial, day);
    EXPECT_EQ(n, c.number);
    EXPECT_LE(n.size(), 16u);
  }
  // Numbers come from their own series, not the invoices'.
  const PosTransaction sale = sell();
  const auto first = returns.recordReturn({sale.id, {{1, 1}}, "Cash", ""});
  const auto second = returns.recordReturn({sale.id, {{1, 1}}, "Cash", ""});
  EXPECT_EQ(first.note->number, "CN-20260115-0001");
  EXPECT_EQ(second.note->number, "CN-20260115-0002");
  EXPECT_EQ(first.note->invoice_number, "20260115-INV-0001");
  EXPECT_EQ(first.note->invoice_date, "15/01/2026");
  // Still the second invoice number after two credit notes, so returns do not advance the invoice
  // counter.
  EXPECT_EQ(store.peekNextInvoiceNumber(), "20260115-INV-0002");
}

TEST_F(ReturnsTest, AReturnThatCannotBeStoredLeavesNothingBehind) {
  const PosTransaction sale = sell();
  // Keys and contents are both recorded: the keys reveal an entry left behind, the contents one
  // that was changed.
  const auto keysBefore = env.local.keys();
  std::map<std::string, std::optional<std::string>> stored;
  for (const auto& key : keysBefore) stored[key] = env.local.getItem(key);
  // Fail each write of the return in turn: counter, notes, stock, book (and beyond).
  int failing = 1;
  for (; failing < 12; ++failing) {
    // Each round makes a later write fail. Once the chosen position lies beyond the last write,
    // the return succeeds and the loop ends; the limit of 12 only keeps it from running on.
    env.local.failWrite(failing);
    const ReturnResult r = returns.recordReturn({sale.id, {{0, 1}, {2, 1}}, "Cash", ""});
    if (r.ok) break;
    EXPECT_EQ(r.reason, "The return was not saved: storage is full or unavailable. Nothing was changed.");
    EXPECT_EQ(env.local.keys(), keysBefore) << "write " << failing;
    for (const auto& key : keysBefore) EXPECT_EQ(env.local.getItem(key), stored[key]) << key;
  }
  EXPECT_GT(failing, 4);  // every write of the return was tried failing before one got through
  // The sale took 2 of 10 and one came back, giving 9; stock left over from failed attempts would
  // show as more.
  EXPECT_EQ(stockOf("tea"), 9);
  // Still the first serial, so the failed attempts did not use up any numbers.
  EXPECT_EQ(returns.creditNotesFor(sale.id).front().number, "CN-20260115-0001");
}

}  // namespace
}  // namespace qv::pos
