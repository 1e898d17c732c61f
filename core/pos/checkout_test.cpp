/*
 * Takes carts through checkout and checks what is left behind: the sale, stock, customer,
 * vouchers, invoice counter and bookings. The tests share one fixture whose stores sit on a single
 * RecordStore, so a test can change a setting or make a write fail and read the effect back
 * through the same stores. Carts are values: a step takes one and returns a changed copy, and
 * completeSale() answers with an event, the sale if one was recorded, and the cart to go on with.
 * Many expected figures follow from one cart of 196 and can be worked out by hand.
 */
#include "core/pos/checkout.h"

#include <gtest/gtest.h>

#include "core/platform/test_services.h"

namespace qv::pos {
namespace {

using boost::json::parse;

// Members are built in the order declared, and those after env each refer to an earlier one, so
// the order must stay. GoogleTest builds a new fixture for each test, so stock starts at 10 and no
// invoice number has been taken.
struct CheckoutTest : ::testing::Test {
  platform::TestServices env;  // 15 January 2026, 10:30 local time
  storage::RecordStore records{env.services()};
  PosStore store{records};
  accounting::AccountingStore book{records};
  Checkout checkout{store, book};

  // Tea tracks its stock and has a cost, bun does neither, so one cart covers both kinds. The
  // order matters as well: tests fetch tea as product 0 and bun as product 1.
  void SetUp() override {
    store.saveProducts(parse(R"([
      {"id":"tea","name":"Tea","price":80,"track_stock":true,"cost_price":50,"current_qty":10},
      {"id":"bun","name":"Bun","price":12}])").as_array());
    store.saveServices(parse(R"([{"id":"wrap","name":"Gift wrap","price":30}])").as_array());
  }

  // A cart of 2 × 80 and 3 × 12 (total 196) with a customer.
  CartState cart(std::string name = "Ravi", std::string phone = "9876543210") {
    CartState c = checkout.emptyCart();
    // The changed cart comes back in the result and must be assigned; without that the line would
    // be lost.
    c = addWithQuantity(c, store.listJson(keys::kProducts)[0], "product", "2").cart;
    c = addWithQuantity(c, store.listJson(keys::kProducts)[1], "product", "3").cart;
    c.customer.name = std::move(name);
    c.customer.phone = std::move(phone);
    return c;
  }
  // Reads stock back from the store, not from a sale. A product without a quantity gives 0 and an
  // unknown id gives -1, so a mistyped id cannot pass for an empty shelf.
  double stockOf(const char* id) {
    for (const auto& p : store.getProducts()) {
      if (p.id == id) return p.current_qty.value_or(0);
    }
    return -1;
  }
  // With the section hidden a sale no longer needs a name and phone. A booking still does.
  void hideCustomerSection() {
    store.saveAppSettings(parse(R"({"show_customer_details":false})").as_object());
  }
};

// The plain path, with each effect read back from its own store: 10 − 2 = 8 teas left, one
// customer and two vouchers.
TEST_F(CheckoutTest, RecordsANewSale) {
  // The spaces show where trimming happens: the sale holds the name and note trimmed, the customer
  // record keeps the name as typed.
  CartState c = cart("  Ravi ", "9876543210");
  c.narration = " deliver hot ";
  const CheckoutOutcome out = checkout.completeSale(c);
  // ASSERT ends the test on a refusal, before an empty out.sale could be dereferenced below.
  ASSERT_EQ(out.event, CheckoutEvent::SaleRecorded) << out.reason;
  const PosTransaction& sale = *out.sale;
  EXPECT_EQ(sale.invoice_number, "20260115-INV-0001");
  EXPECT_EQ(sale.date, "15/01/2026");
  EXPECT_EQ(sale.time, "10:30:00");
  EXPECT_EQ(sale.total, 196);
  EXPECT_EQ(sale.total_qty, 5);
  EXPECT_EQ(sale.customer.name, "Ravi");
  EXPECT_EQ(sale.notes, "deliver hot");
  EXPECT_EQ(sale.currency, "INR");
  EXPECT_EQ(sale.currency_symbol, "₹");
  // Without a discount the optional stays unset, which is not the same as a discount of 0.
  EXPECT_FALSE(sale.discount_amount);
  EXPECT_EQ(sale.items[0].cost_at_sale, 50);

  const auto stored = store.getTransactions();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].id, sale.id);
  EXPECT_EQ(stockOf("tea"), 8);
  ASSERT_EQ(store.getCustomers().size(), 1u);
  EXPECT_EQ(store.getCustomers()[0].name, "  Ravi ");  // the form's values as typed
  // Posted: a sales voucher and a cost-of-goods journal, dated with the sale's local date.
  const auto vouchers = book.getVouchers();
  ASSERT_EQ(vouchers.size(), 2u);
  for (const auto& v : vouchers) EXPECT_EQ(v.date, "2026-01-15");
  // The cart starts afresh.
  EXPECT_TRUE(out.cart.lines.empty());
  // The new token sets the next cart apart from the one just sold.
  EXPECT_NE(out.cart.token, c.token);
}

// Balance is total less received, so a negative one is change: 196 − 500 = −304. An empty or zero
// amount counts as paid in full, while pay later discards the typed 50 and leaves all 196 due.
TEST_F(CheckoutTest, Payments) {
  const struct {
    const char* name;
    bool payLater;
    const char* mode;
    const char* typed;
    const char* discount;
    double received, balance;
    const char* recordedMode;
  } cases[] = {
      {"empty received", false, "Cash", "", "", 196, 0, "Cash"},
      {"zero received", false, "Cash", "0", "", 196, 0, "Cash"},
      {"change handed back", false, "Cash", "500", "", 500, -304, "Cash"},
      {"part paid by UPI", false, "UPI", "96", "", 96, 100, "UPI"},
      {"pay later", true, "Cash", "50", "", 0, 196, "Pay Later"},
      {"case A with 200 received", false, "Cash", "200", "10", 200, -23.6, "Cash"},
  };
  // The last case takes 10 % off: 196 − 19.6 = 176.4, and 176.4 − 200 = −23.6. EXPECT_EQ compares
  // doubles exactly, so a recorded balance that is off by a floating-point residue fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Six sales of 2 teas need 12, more than the 10 in stock, so the quantity is put back before
    // each case.
    store.updateProduct("tea", parse(R"({"current_qty":10})").as_object());
    CartState sale = cart();
    sale.payLater = c.payLater;
    sale.paymentMode = c.mode;
    sale.receivedText = c.typed;
    sale.discountValue = c.discount;
    // Set for every case, but without a discount value the mode has no effect.
    sale.discountMode = "pct";
    const CheckoutOutcome out = checkout.completeSale(sale);
    ASSERT_EQ(out.event, CheckoutEvent::SaleRecorded);
    EXPECT_EQ(out.sale->received, c.received);
    EXPECT_EQ(out.sale->balance, c.balance);
    EXPECT_EQ(out.sale->payment_mode, c.recordedMode);
    EXPECT_EQ(out.sale->pay_later, c.payLater);
  }
}

// No setting has been saved at this point, so the loop covers the default, in which the section is
// shown. A phone of one space counts as missing.
TEST_F(CheckoutTest, CustomerDetailsAreRequiredWhenTheSectionIsShown) {
  const struct {
    const char* name;
    const char* phone;
    const char* message;
  } cases[] = {
      {"", " ", "Phone and name are required."},
      {"", "98765", "Name is required."},
      {"Ravi", "", "Phone is required."},
  };
  for (const auto& c : cases) {
    const CheckoutOutcome out = checkout.completeSale(cart(c.name, c.phone));
    EXPECT_EQ(out.event, CheckoutEvent::NeedsCustomer);
    EXPECT_EQ(out.message, c.message);
    EXPECT_TRUE(out.openCustomerSection);
    // Both lines come back, so the sale can go on once the form is filled in.
    EXPECT_EQ(out.cart.lines.size(), 2u);
  }
  EXPECT_TRUE(store.getTransactions().empty());
  // No counter record for the day means the refused sales took no invoice number.
  EXPECT_FALSE(records.readRecord("qv_pos_serial_20260115"));

  // The same blank details pass once the section is hidden, and no nameless customer is stored.
  hideCustomerSection();
  const CheckoutOutcome out = checkout.completeSale(cart("", ""));
  ASSERT_EQ(out.event, CheckoutEvent::SaleRecorded);
  EXPECT_EQ(out.sale->customer.name, "");
  EXPECT_TRUE(store.getCustomers().empty());
}

// Typed and counted numbers are mixed here: the first sale takes 0001 because typing is not
// allowed yet, the next two take MAN-7 and the last takes 0002.
TEST_F(CheckoutTest, ManualInvoiceNumbers) {
  CartState c = cart();
  c.manualInvoiceNumber = "  MAN-7 ";
  EXPECT_EQ(checkout.completeSale(c).sale->invoice_number, "20260115-INV-0001");  // not allowed
  store.saveInvoiceConfig(parse(R"({"allow_manual":true})").as_object());
  c = cart();
  c.manualInvoiceNumber = "  MAN-7 ";
  EXPECT_EQ(checkout.completeSale(c).sale->invoice_number, "MAN-7");
  c = cart();
  c.manualInvoiceNumber = "MAN-7";  // a duplicate is accepted
  EXPECT_EQ(checkout.completeSale(c).sale->invoice_number, "MAN-7");
  // Still 1 after three sales: a typed number does not advance the day's counter, so the counted
  // series gets no gap.
  EXPECT_EQ(records.readRecord("qv_pos_serial_20260115"), "1");
  c = cart();
  EXPECT_EQ(checkout.completeSale(c).sale->invoice_number, "20260115-INV-0002");
}

// An edit gives back the old quantity and takes the new one. Tea starts at 10 and falls to 7 with
// 3 sold, then goes to 7 + 3 − 1 = 9, to 9 + 1 − 4 = 6, and back to 6 + 4 = 10 once its line is
// removed.
TEST_F(CheckoutTest, EditingReturnsOldQuantitiesAndKeepsIdentity) {
  CartState c = checkout.emptyCart();
  c = addWithQuantity(c, store.listJson(keys::kProducts)[0], "product", "3").cart;
  c.customer = {"Ravi", "9876543210", "", {}};
  // Copied, because the outcome that owns the sale is a temporary and is gone after this
  // statement.
  const PosTransaction first = *checkout.completeSale(c).sale;
  EXPECT_EQ(stockOf("tea"), 7);

  // One hour in milliseconds, so the edit time differs from the sale time. 11:30 local time is the
  // 06:00 UTC expected in edited_at.
  env.clock.advance(3'600'000);
  CheckoutOutcome loaded = checkout.loadSaleForEdit(checkout.emptyCart(), first.id);
  ASSERT_EQ(loaded.event, CheckoutEvent::SaleLoaded);
  EXPECT_EQ(loaded.cart.receivedText, "240");  // paid with the field empty: the old total
  // The number travels in the manual field although typed numbers are not allowed here; an edit
  // keeps it all the same.
  EXPECT_EQ(loaded.cart.manualInvoiceNumber, first.invoice_number);
  EXPECT_TRUE(loaded.openCustomerSection);
  CartState edit = setLineQuantity(loaded.cart, "tea", "1").cart;
  const CheckoutOutcome updated = checkout.completeSale(edit);
  ASSERT_EQ(updated.event, CheckoutEvent::SaleUpdated);
  EXPECT_EQ(stockOf("tea"), 9);
  const PosTransaction& sale = *updated.sale;
  EXPECT_EQ(sale.id, first.id);
  EXPECT_EQ(sale.invoice_number, first.invoice_number);
  EXPECT_EQ(sale.date, first.date);
  EXPECT_EQ(sale.time, first.time);
  EXPECT_EQ(sale.created_at, first.created_at);
  EXPECT_EQ(sale.edited_at, "2026-01-15T06:00:00.000Z");
  EXPECT_EQ(sale.total, 80);
  // 80 − 240 = −160: the 240 loaded into the field stays the amount received when the total falls.
  EXPECT_EQ(sale.balance, -160);  // the received field was left alone
  ASSERT_EQ(store.getTransactions().size(), 1u);
  EXPECT_EQ(store.getTransactions()[0].total, 80);
  EXPECT_EQ(book.getVouchers().size(), 2u);  // replaced, not added

  // Raising the total with the received field left alone leaves a balance due.
  loaded = checkout.loadSaleForEdit(checkout.emptyCart(), first.id);
  edit = setLineQuantity(loaded.cart, "tea", "4").cart;
  EXPECT_EQ(checkout.completeSale(edit).sale->balance, 80);  // 320 against 240 received
  EXPECT_EQ(stockOf("tea"), 6);

  // Removing the line returns all of it.
  loaded = checkout.loadSaleForEdit(checkout.emptyCart(), first.id);
  edit = removeLine(loaded.cart, "tea").cart;
  // The service takes the place of the removed line, since a cart without lines would be ignored.
  edit = addByClick(edit, store.listJson(keys::kServices)[0], "service").cart;
  EXPECT_EQ(checkout.completeSale(edit).event, CheckoutEvent::SaleUpdated);
  EXPECT_EQ(stockOf("tea"), 10);
  EXPECT_EQ(records.readRecord("qv_pos_serial_20260115"), "1");  // no number taken by edits
}

// The discount mode is left at its default, in which 10 is an amount and not 10 % of 196.
TEST_F(CheckoutTest, EditDropsARemovedDiscount) {
  CartState c = cart();
  c.discountValue = "10";
  const PosTransaction first = *checkout.completeSale(c).sale;
  ASSERT_EQ(first.discount_amount, 10);
  CartState edit = checkout.loadSaleForEdit(checkout.emptyCart(), first.id).cart;
  EXPECT_EQ(edit.discountValue, "10");
  edit.discountValue = "";
  const PosTransaction updated = *checkout.completeSale(edit).sale;
  EXPECT_FALSE(updated.discount_amount);
  // The member must be absent from the stored JSON, so that no later load can bring the old
  // discount back.
  EXPECT_FALSE(toJson(store.getTransactions()[0]).contains("discount_amount"));
}

// Follows one booking from saving through loading and clearing to billing. The 10 % discount
// becomes a flat 19.6 on saving, so the bill comes to 196 − 19.6 = 176.4.
TEST_F(CheckoutTest, BookingIsBilledAndDeleted) {
  CartState c = cart();
  c.payLater = true;
  c.discountValue = "10";
  c.discountMode = "pct";
  const BookingDialogPreset preset = checkout.bookingDialogPreset(c, "");
  EXPECT_TRUE(preset.open);
  EXPECT_EQ(preset.name, "Ravi");
  CheckoutOutcome saved = checkout.saveCartAsBooking(c, "Table 5", "", "");
  ASSERT_EQ(saved.event, CheckoutEvent::BookingSaved);
  EXPECT_EQ(saved.booking->booking_number, "BKG-20260115-0001");
  EXPECT_EQ(saved.booking->discount_amount, 19.6);  // a percentage is kept as its amount
  EXPECT_EQ(saved.booking->payment_mode, "Pay Later");
  // Saving again from the same cart updates the same booking.
  saved = checkout.saveCartAsBooking(saved.cart, "Table 6", "later", "");
  // One booking and not two, because the second save was given the cart returned by the first. A
  // save from c would not carry that result.
  ASSERT_EQ(store.getBookings().size(), 1u);
  EXPECT_EQ(store.getBookings()[0].name, "Table 6");
  EXPECT_EQ(store.getBookings()[0].booking_number, "BKG-20260115-0001");

  const CheckoutOutcome loaded = checkout.loadBookingIntoCart(checkout.emptyCart(), saved.booking->id);
  ASSERT_EQ(loaded.event, CheckoutEvent::BookingLoaded);
  // Pay Later is stored as a payment mode but comes back as the flag, with the mode itself at
  // Cash.
  EXPECT_TRUE(loaded.cart.payLater);
  EXPECT_EQ(loaded.cart.paymentMode, "Cash");
  EXPECT_EQ(loaded.cart.discountValue, "19.6");
  EXPECT_EQ(loaded.cart.discountMode, "flat");
  EXPECT_EQ(loaded.cart.narration, "later");
  EXPECT_TRUE(loaded.openCustomerSection);

  // Discarding it leaves the booking stored; billing it records a sale and deletes it.
  EXPECT_EQ(checkout.clearCart(loaded.cart).event, CheckoutEvent::Cleared);
  EXPECT_EQ(store.getBookings().size(), 1u);
  // Clearing returned a new cart and left loaded.cart as it was, so the same booking can still be
  // billed from it.
  const CheckoutOutcome billed = checkout.completeSale(loaded.cart);
  ASSERT_EQ(billed.event, CheckoutEvent::SaleRecorded);
  EXPECT_EQ(billed.sale->invoice_number, "20260115-INV-0001");
  EXPECT_EQ(billed.sale->total, 176.4);
  EXPECT_TRUE(store.getBookings().empty());
}

// The dialog names the missing field, while saving answers with one message whichever is missing.
TEST_F(CheckoutTest, BookingNeedsPhoneAndName) {
  const struct {
    const char* name;
    const char* phone;
    const char* message;
  } cases[] = {
      {"", "", "Phone and name are required to save a booking."},
      {"", "98765", "Name is required to save a booking."},
      {"Ravi", "", "Phone is required to save a booking."},
  };
  hideCustomerSection();  // required whatever the setting says
  for (const auto& c : cases) {
    const BookingDialogPreset preset = checkout.bookingDialogPreset(cart(c.name, c.phone), "");
    EXPECT_FALSE(preset.open);
    EXPECT_EQ(preset.message, c.message);
    // Saving is called without going through the dialog, to show that it makes its own check.
    const CheckoutOutcome out = checkout.saveCartAsBooking(cart(c.name, c.phone), "x", "", "");
    EXPECT_EQ(out.message, "Phone and name are required.");
  }
  EXPECT_FALSE(checkout.bookingDialogPreset(checkout.emptyCart(), "").open);  // empty cart
  EXPECT_TRUE(store.getBookings().empty());
}

// Three carts must be turned away: one already sold, one marked busy and an empty one. One sale
// and 10 − 2 = 8 teas show that none of them changed anything.
TEST_F(CheckoutTest, ARepeatedTriggerIsIgnored) {
  const CartState c = cart();
  ASSERT_EQ(checkout.completeSale(c).event, CheckoutEvent::SaleRecorded);
  EXPECT_EQ(checkout.completeSale(c).event, CheckoutEvent::Ignored);  // the same cart again
  CartState busy = cart();
  busy.busy = true;
  EXPECT_EQ(checkout.completeSale(busy).event, CheckoutEvent::Ignored);
  EXPECT_EQ(checkout.completeSale(checkout.emptyCart()).event, CheckoutEvent::Ignored);
  EXPECT_EQ(store.getTransactions().size(), 1u);
  EXPECT_EQ(stockOf("tea"), 8);
}

// When the sale itself cannot be written, stock, book and cart must stay as they were, because the
// next attempt is made with the cart returned here.
TEST_F(CheckoutTest, ASaleThatCannotBeStoredIsRefusedAndTheCartKept) {
  const CartState c = cart();
  env.local.failWritesOf("qv_pos_transactions");
  const CheckoutOutcome out = checkout.completeSale(c);
  EXPECT_EQ(out.event, CheckoutEvent::Refused);
  EXPECT_FALSE(out.ok());
  EXPECT_NE(out.reason.find("not saved"), std::string::npos);
  EXPECT_FALSE(out.sale);
  EXPECT_EQ(out.cart.lines.size(), 2u);
  EXPECT_TRUE(store.getTransactions().empty());
  EXPECT_EQ(stockOf("tea"), 10);
  EXPECT_TRUE(book.getVouchers().empty());
  // The same cart goes through once storage works again.
  env.local.failWritesOf("");
  EXPECT_EQ(checkout.completeSale(out.cart).event, CheckoutEvent::SaleRecorded);
}

// Unlike a failed write of the sale, a failed voucher write does not undo anything: the sale
// stands and the outcome carries a warning.
TEST_F(CheckoutTest, APostingThatCannotBeStoredIsAWarning) {
  CartState c = cart();
  c.lines.erase(c.lines.begin());  // only the untracked bun: no stock write
  env.local.failWritesOf("qv_acc_vouchers");
  const CheckoutOutcome out = checkout.completeSale(c);
  ASSERT_EQ(out.event, CheckoutEvent::SaleRecorded);
  EXPECT_FALSE(out.warning.empty());
  EXPECT_TRUE(book.getVouchers().empty());
  EXPECT_EQ(store.getTransactions().size(), 1u);
  EXPECT_EQ(store.getCustomers().size(), 1u);  // the rest of checkout still happened
}

// On the desktop engine everything a sale changes is one transaction, so a crash keeps the
// sale with its stock, vouchers and customer or none of them. When that transaction cannot be
// stored, the sale is stored step by step as on a storage without transactions.
TEST_F(CheckoutTest, ASaleIsOneTransactionWithItsStockVouchersAndCustomer) {
  env.local.supportTransactions(true);
  const CheckoutOutcome whole = checkout.completeSale(cart());
  ASSERT_EQ(whole.event, CheckoutEvent::SaleRecorded);
  // One commit for the whole sale. A second one would open a gap in which a crash could split the
  // sale from its effects.
  EXPECT_EQ(env.local.commits(), 1);
  EXPECT_TRUE(whole.warning.empty());
  EXPECT_EQ(stockOf("tea"), 8);
  EXPECT_FALSE(book.getVouchers().empty());
  EXPECT_EQ(store.getCustomers().size(), 1u);

  const size_t vouchers = book.getVouchers().size();
  // Just one commit fails. The single writes that follow succeed, which is why no warning is
  // expected.
  env.local.failNextCommit();
  const CheckoutOutcome stepwise = checkout.completeSale(cart());
  ASSERT_EQ(stepwise.event, CheckoutEvent::SaleRecorded);
  EXPECT_TRUE(stepwise.warning.empty());
  EXPECT_EQ(store.getTransactions().size(), 2u);
  EXPECT_EQ(stepwise.sale->invoice_number, "20260115-INV-0002");  // the failed commit used none
  // 8 − 2 = 6: the stock was taken once although the sale was attempted twice.
  EXPECT_EQ(stockOf("tea"), 6);
  EXPECT_EQ(book.getVouchers().size(), 2 * vouchers);
}

// At a busy venue the sales and the book hold years of records: a new sale only adds to them.
TEST_F(CheckoutTest, ANewSaleReadsNeitherTheEarlierSalesNorTheBook) {
  // With lists kept as rows, an entry can be added without loading the others. The read counters
  // below check that this is what happens.
  env.local.supportListRows(true);
  env.local.supportTransactions(true);
  ASSERT_EQ(checkout.completeSale(cart()).event, CheckoutEvent::SaleRecorded);
  // A row no one can open at the end of each list: a read of either would find it unreadable.
  auto& rows = *env.local.listRows();
  std::vector<int64_t> ids;
  for (const char* list : {keys::kTransactions, "qv_acc_vouchers"}) {
    // No position is given, so the row goes last, behind the stored entries. The checks on back()
    // further down rely on that.
    ASSERT_TRUE(rows.insertRows(list, std::nullopt, {"not a stored value"}, ids).ok());
  }
  const auto salesBefore = rows.readRows(keys::kTransactions);
  const auto vouchersBefore = rows.readRows("qv_acc_vouchers");
  // The counters are noted after the direct reads above and compared before those further down, so
  // they measure the restarted program alone.
  const int salesReads = env.local.rowReads(keys::kTransactions);
  const int bookReads = env.local.rowReads("qv_acc_vouchers");

  storage::RecordStore started(env.services());  // the program started again
  // New objects over the same storage hold nothing that the fixture's stores may have kept in
  // memory, so a read they need would show in the counters.
  PosStore pos(started);
  accounting::AccountingStore books(started);
  Checkout counter(pos, books);
  // The unreadable row is counted too, so the count cannot come from opening the rows.
  EXPECT_EQ(pos.transactionCount(), 2u);
  CartState next = counter.emptyCart();
  next = addWithQuantity(next, pos.listJson(keys::kProducts)[0], "product", "1").cart;
  next.customer = {"Asha", "9876501234", "", {}};
  const CheckoutOutcome out = counter.completeSale(next);
  ASSERT_EQ(out.event, CheckoutEvent::SaleRecorded) << out.reason;
  EXPECT_TRUE(out.warning.empty()) << out.warning;
  EXPECT_EQ(pos.transactionCount(), 3u);
  EXPECT_EQ(env.local.rowReads(keys::kTransactions), salesReads);
  EXPECT_EQ(env.local.rowReads("qv_acc_vouchers"), bookReads);

  const auto salesAfter = rows.readRows(keys::kTransactions);
  const auto vouchersAfter = rows.readRows("qv_acc_vouchers");
  ASSERT_EQ(salesAfter.size(), salesBefore.size() + 1);
  ASSERT_EQ(vouchersAfter.size(), vouchersBefore.size() + 2);  // the sale and its cost of goods
  EXPECT_EQ(salesAfter.back().value, "not a stored value");
  EXPECT_EQ(vouchersAfter.back().value, "not a stored value");
  // A value that cannot be decrypted becomes JSON null, on which at() throws and so fails the
  // test.
  const auto decrypted = [&](const std::string& stored) {
    return parse(started.decryptValue(stored).value_or("null"));
  };
  // New rows go to the front, so index 0 is the latest sale. In the book, the cost-of-goods
  // voucher stands above the sales voucher.
  EXPECT_EQ(decrypted(salesAfter[0].value).at("invoice_number"), "20260115-INV-0002");
  EXPECT_EQ(decrypted(vouchersAfter[0].value).at("source_ref"), boost::json::value(out.sale->id + ":cogs"));
  EXPECT_EQ(decrypted(vouchersAfter[1].value).at("source_ref"), boost::json::value(out.sale->id));
}

// The sale and the removal of the booking it bills are stored together: if the booking cannot
// be removed, the sale is refused and nothing of it stays (it would be billed twice).
TEST_F(CheckoutTest, ABilledBookingThatCannotBeRemovedRefusesTheSale) {
  // One loaded cart is tried three times. First the removal of the booking fails, then the write
  // of the sale, so each half of the pair is seen failing before the third attempt goes through.
  const CheckoutOutcome saved = checkout.saveCartAsBooking(cart(), "Table 5", "", "");
  ASSERT_EQ(saved.event, CheckoutEvent::BookingSaved);
  const CheckoutOutcome loaded = checkout.loadBookingIntoCart(checkout.emptyCart(), saved.booking->id);
  ASSERT_EQ(loaded.event, CheckoutEvent::BookingLoaded);

  env.local.failWritesOf("qv_pos_drafts");  // the bookings list
  const CheckoutOutcome refused = checkout.completeSale(loaded.cart);
  EXPECT_EQ(refused.event, CheckoutEvent::Refused);
  EXPECT_TRUE(store.getTransactions().empty());
  EXPECT_EQ(store.getBookings().size(), 1u);
  EXPECT_EQ(stockOf("tea"), 10);

  env.local.failWritesOf("qv_pos_transactions");  // bookings and counter first, then the sale
  EXPECT_EQ(checkout.completeSale(loaded.cart).event, CheckoutEvent::Refused);
  EXPECT_TRUE(store.getTransactions().empty());
  EXPECT_EQ(store.getBookings().size(), 1u);  // put back

  env.local.failWritesOf("");

  const CheckoutOutcome billed = checkout.completeSale(loaded.cart);
  ASSERT_EQ(billed.event, CheckoutEvent::SaleRecorded);
  EXPECT_EQ(billed.sale->invoice_number, "20260115-INV-0001");  // no number was used up
  EXPECT_TRUE(store.getBookings().empty());
}

// Loading a booking after opening a sale for editing starts a new sale: the edited sale's
// number must not come along, or the booking's sale would be recorded under it again.
TEST_F(CheckoutTest, LoadingABookingAfterAnEditTakesANewNumber) {
  // With typed numbers allowed, a number left in the field would really be used. Without this
  // setting it would be ignored, and the test would pass even if the old number came along.
  store.saveInvoiceConfig(parse(R"({"allow_manual":true})").as_object());
  const CheckoutOutcome first = checkout.completeSale(cart());
  ASSERT_EQ(first.event, CheckoutEvent::SaleRecorded);
  const CheckoutOutcome booking = checkout.saveCartAsBooking(cart(), "Table 5", "", "");
  ASSERT_EQ(booking.event, CheckoutEvent::BookingSaved);

  const CheckoutOutcome editing = checkout.loadSaleForEdit(checkout.emptyCart(), first.sale->id);
  ASSERT_EQ(editing.cart.manualInvoiceNumber, first.sale->invoice_number);
  // The edit is left unfinished and its cart is handed straight to the booking, which is where the
  // old number could slip through.
  const CheckoutOutcome loaded = checkout.loadBookingIntoCart(editing.cart, booking.booking->id);
  EXPECT_EQ(loaded.cart.manualInvoiceNumber, "");
  const CheckoutOutcome billed = checkout.completeSale(loaded.cart);
  ASSERT_EQ(billed.event, CheckoutEvent::SaleRecorded);
  EXPECT_NE(billed.sale->invoice_number, first.sale->invoice_number);
  // Two sales show that billing the booking did not overwrite the first.
  EXPECT_EQ(store.getTransactions().size(), 2u);
}

// ---- GST at the counter ----

struct GstCheckoutTest : CheckoutTest {
  // Both forms charge 18 %; the split also decides whether the buyer's GSTIN and state are kept.
  void enableTax(bool split) {
    store.saveTaxSettings(parse(split ? R"({"enabled":true,"rate":18,"gst_split":true})"
                                      : R"({"enabled":true,"rate":18})").as_object());
  }
  // An empty argument leaves the member out altogether instead of storing an empty string.
  CartState buyerCart(std::string gstin, std::string state) {
    CartState c = cart();
    if (!gstin.empty()) c.customer.extra["gstin"] = gstin;
    if (!state.empty()) c.customer.extra["state"] = state;
    return c;
  }
};

// Three sales with the same name and phone, so entry 0 of the customer list is the same customer
// throughout.
TEST_F(GstCheckoutTest, BuyerDetailsAreKeptOnlyWhileTheSplitIsOn) {
  enableTax(false);
  CheckoutOutcome out = checkout.completeSale(buyerCart("27AAACB1234C1ZX", "27"));
  ASSERT_EQ(out.event, CheckoutEvent::SaleRecorded);
  EXPECT_TRUE(out.sale->customer.extra.empty());
  EXPECT_FALSE(store.listJson(keys::kCustomers)[0].as_object().contains("gstin"));

  enableTax(true);
  // Spaces and small letters are typed on purpose: the sale and the customer must both hold the
  // trimmed, upper-case form.
  out = checkout.completeSale(buyerCart(" 27aaacb1234c1zx ", "27"));
  ASSERT_EQ(out.event, CheckoutEvent::SaleRecorded);
  EXPECT_EQ(out.sale->customer.extra.at("gstin"), "27AAACB1234C1ZX");
  EXPECT_EQ(out.sale->customer.extra.at("state"), "27");
  const boost::json::object customer = store.listJson(keys::kCustomers)[0].as_object();
  EXPECT_EQ(customer.at("gstin"), "27AAACB1234C1ZX");
  EXPECT_EQ(customer.at("state"), "27");

  // A later sale without them leaves the customer's stored details alone.
  out = checkout.completeSale(buyerCart("", ""));
  ASSERT_EQ(out.event, CheckoutEvent::SaleRecorded);
  EXPECT_EQ(store.listJson(keys::kCustomers)[0].as_object().at("gstin"), "27AAACB1234C1ZX");
}

TEST_F(GstCheckoutTest, AMalformedBuyerGstinIsRefusedBeforeAnythingIsStored) {
  enableTax(true);
  const CheckoutOutcome out = checkout.completeSale(buyerCart("27-123", ""));
  // A malformed GSTIN is answered like a missing name: the same event, with the customer section
  // opened.
  EXPECT_EQ(out.event, CheckoutEvent::NeedsCustomer);
  EXPECT_TRUE(out.openCustomerSection);
  EXPECT_NE(out.message.find("Buyer GSTIN"), std::string::npos);
  EXPECT_TRUE(store.getTransactions().empty());
  EXPECT_EQ(out.cart.customer.extra.at("gstin"), "27-123");  // kept for correcting
}

// The tax is 196 × 0.18 = 35.28 with and without the split, and the ledger must show the same
// amount both times.
TEST_F(GstCheckoutTest, TheSalesTaxIsPostedToGstOutput) {
  for (const bool split : {false, true}) {
    enableTax(split);
    const CheckoutOutcome out = checkout.completeSale(buyerCart("", split ? "27" : ""));
    ASSERT_EQ(out.event, CheckoutEvent::SaleRecorded);
    EXPECT_EQ(out.sale->tax_amount, 35.28);  // 18 % of 196
    double gstOutput = 0;
    for (const auto& v : book.getVouchers()) {
      // Leaves out the vouchers of the other sale and this sale's cost-of-goods journal, whose
      // source_ref has :cogs after the id.
      if (v.source_ref != out.sale->id) continue;
      for (const auto& e : v.entries) {
        // Credits less debits, so the sum holds however many entries the tax is spread over.
        if (e.ledger_id == "led-gst-output") gstOutput += e.type == accounting::CREDIT ? e.amount : -e.amount;
      }
    }
    EXPECT_EQ(gstOutput, out.sale->tax_amount) << split;
  }
}

}  // namespace
}  // namespace qv::pos
