/*
 * Runs PosStore over a RecordStore that sits on test platform services, so a test can look at the
 * same data at three depths: what the store returns, the record text beneath it, and the raw
 * entries in env.local with their count of writes. Data is seeded through put() or straight into
 * env.local and then read back through the store. Each test gets a fresh fixture whose clock
 * stands at 2026-01-15T05:00:00Z until the test advances it, which is why stamps can be compared
 * as exact text.
 */
#include "core/pos/store.h"

#include <gtest/gtest.h>

#include "core/platform/json_text.h"
#include "core/platform/test_services.h"

namespace qv::pos {
namespace {

using boost::json::parse;
using platform::toJsonText;

struct PosStoreTest : ::testing::Test {
  platform::TestServices env;
  // Members are built in the order they are declared: records takes its services from env and
  // store takes records, so moving a line up would hand out something not yet built.
  storage::RecordStore records{env.services()};
  PosStore store{records};

  // A failed ASSERT_TRUE leaves only this helper, not the test that called it; the test goes on
  // and usually fails at its next check.
  void put(const char* key, std::string_view text) { ASSERT_TRUE(records.writeRecord(key, std::string(text))); }
  // The marker text keeps a record that is not there apart from one that holds an empty string.
  std::string stored(const char* key) { return records.readRecord(key).value_or("<absent>"); }
  static boost::json::object obj(std::string_view text) { return parse(text).as_object(); }
};

TEST_F(PosStoreTest, SettingsAreTheDefaultsOverlaidWithWhatIsStored) {
  put(keys::kAppSettings, R"({"currency":"USD","theme_extra":"kept"})");
  const auto settings = store.getAppSettingsJson();
  EXPECT_EQ(settings.at("currency"), "USD");
  // The overlay goes field by field: a stored USD does not bring its own symbol, so the default
  // one stays. A key the defaults do not know, such as theme_extra, passes through.
  EXPECT_EQ(settings.at("currency_symbol"), "₹");
  EXPECT_EQ(settings.at("header_title"), "Quovane");
  EXPECT_EQ(settings.at("theme_extra"), "kept");
  EXPECT_TRUE(store.getAppSettings().show_customer_details);
}

TEST_F(PosStoreTest, UnreadableValuesReadAsDefaultsAndStayStored) {
  // Written straight to env.local, since the point is text that is not JSON lying under the key.
  ASSERT_TRUE(env.local.setItem(keys::kTaxSettings, "not json").ok());
  ASSERT_TRUE(env.local.setItem(keys::kProducts, "hello").ok());
  EXPECT_EQ(toJsonText(store.getTaxSettingsJson()), toJsonText(defaultTaxSettingsJson()));
  EXPECT_TRUE(store.getProducts().empty());
  EXPECT_EQ(env.local.getItem(keys::kProducts), "hello");
}

TEST_F(PosStoreTest, SavingAConfigurationStoresEveryField) {
  store.saveReceiptConfig(obj(R"({"show_gst":true})"));
  // Compared as text, so the order of the fields counts too; Boost.JSON's own object equality
  // ignores order.
  auto expected = defaultReceiptConfigJson();
  expected["show_gst"] = true;
  EXPECT_EQ(stored(keys::kReceiptConfig), toJsonText(expected));
}

TEST_F(PosStoreTest, SavingAppSettingsStampsUpdatedAt) {
  // The store is built before the clock moves, so created_at and updated_at come out one minute
  // apart.
  env.clock.advance(60'000);
  const AppSettings saved = store.saveAppSettings(obj(R"({"header_title":"Cafe"})"));
  EXPECT_EQ(saved.header_title, "Cafe");
  EXPECT_EQ(saved.updated_at, "2026-01-15T05:01:00.000Z");
  EXPECT_EQ(saved.created_at, "2026-01-15T05:00:00.000Z");  // when the defaults were built
}

TEST_F(PosStoreTest, StockAdjustmentHoldsThreeDecimals) {
  store.saveProducts(parse(R"([
    {"id":"a","name":"Rice","price":50,"track_stock":true,"current_qty":1.1},
    {"id":"b","name":"Oil","price":90,"track_stock":true,"current_qty":2},
    {"id":"c","name":"Bag","price":5},
    {"id":"d","name":"Salt","price":20,"track_stock":true}])").as_array());
  // The lines cover each case: "svc" matches no product and is passed over, "c" is not tracked and
  // gets no quantity, and "b" may go below zero (2 - 2.5 = -0.5). "d" is tracked without a
  // quantity and counts from 0, giving -1.5.
  store.deductStock({{"a", 0.2}, {"b", 2.5}, {"svc", 1}, {"c", 1}, {"d", 1.5}});
  const auto products = store.getProducts();
  EXPECT_EQ(products[0].current_qty, 0.9);  // not 0.9000000000000001
  EXPECT_EQ(toJsonText(parse(stored(keys::kProducts)).at(0).at("current_qty")), "0.9");
  EXPECT_EQ(products[1].current_qty, -0.5);
  EXPECT_FALSE(products[2].current_qty);
  EXPECT_EQ(products[3].current_qty, -1.5);

  // The amount is added here, where deductStock subtracts: 0.9 + 0.2 = 1.1.
  const auto adjusted = store.adjustProductStock("a", 0.2);
  ASSERT_TRUE(adjusted);
  EXPECT_EQ(adjusted->current_qty, 1.1);
  EXPECT_FALSE(store.adjustProductStock("missing", 1));
}

TEST_F(PosStoreTest, StockOperationsThatChangeNothingWriteNothing) {
  store.saveProducts(parse(R"([{"id":"c","name":"Bag","price":5}])").as_array());
  // The count is taken after the seeding save, so it can only grow if one of the two calls below
  // writes.
  const int writes = env.local.setCalls();
  const auto untracked = store.adjustProductStock("c", 3);
  // An untracked product is still found and returned, unlike a missing id, which gives nothing.
  ASSERT_TRUE(untracked);
  EXPECT_FALSE(untracked->current_qty);
  store.deductStock({{"svc-1", 2}, {"svc-2", 1}});
  EXPECT_EQ(env.local.setCalls(), writes);
}

TEST_F(PosStoreTest, ProductListOperations) {
  const Product tea = store.addProduct(obj(R"({"id":"given","name":"Tea","price":10,"sku":""})"));
  // The store issues its own id, so a caller must go on with the returned product and not with the
  // id it passed in.
  EXPECT_NE(tea.id, "given");
  const Product coffee = store.addProduct(obj(R"({"name":"Coffee","price":20})"));
  store.updateProduct(tea.id, obj(R"({"price":12})"));
  // An unknown id neither fails nor adds a product; the size check below would show a third entry.
  store.updateProduct("nobody", obj(R"({"price":1})"));
  auto products = store.getProducts();
  ASSERT_EQ(products.size(), 2u);
  EXPECT_EQ(products[0].name, "Tea");
  EXPECT_EQ(products[0].price, 12);
  EXPECT_EQ(products[1].id, coffee.id);
  store.deleteProduct(tea.id);
  products = store.getProducts();
  ASSERT_EQ(products.size(), 1u);
  EXPECT_EQ(products[0].name, "Coffee");
}

TEST_F(PosStoreTest, CustomerUpsertMatching) {
  store.upsertCustomer("Ravi", "9000000001", "Old Street");
  store.upsertCustomer("Asha", "9000000002", "");
  // Name match ignoring case, empty phone given; the empty address overwrites.
  store.upsertCustomer("ravi", "", "");
  auto customers = store.getCustomers();
  ASSERT_EQ(customers.size(), 2u);
  EXPECT_EQ(customers[0].name, "ravi");
  EXPECT_EQ(customers[0].phone, "");
  EXPECT_EQ(customers[0].address, "");
  // Kept because name and phone both change in the next call, and only the id tells which record
  // was taken.
  const std::string raviId = customers[0].id;

  // Phone matches Asha, name matches ravi: the first in list order wins.
  store.upsertCustomer("Ravi", "9000000002", "New");
  customers = store.getCustomers();
  ASSERT_EQ(customers.size(), 2u);
  EXPECT_EQ(customers[0].id, raviId);
  // The matched record takes the given phone even though Asha was added with the same number.
  EXPECT_EQ(customers[0].phone, "9000000002");
  EXPECT_EQ(customers[1].name, "Asha");

  // A trailing blank does not match the name; both blank does nothing.
  store.upsertCustomer("Asha ", "", "");
  store.upsertCustomer("  ", " ", "Nowhere");
  customers = store.getCustomers();
  ASSERT_EQ(customers.size(), 3u);
  EXPECT_EQ(customers[2].name, "Asha ");
}

TEST_F(PosStoreTest, TransactionsAreStoredNewestFirst) {
  PosTransaction first;
  first.invoice_number = "A-1";
  first.id = "ignored";
  const PosTransaction a = store.addTransaction(first);
  EXPECT_NE(a.id, "ignored");
  EXPECT_EQ(a.created_at, "2026-01-15T05:00:00.000Z");
  PosTransaction second;
  second.invoice_number = "A-2";
  const PosTransaction b = store.addTransaction(second);
  auto list = store.getTransactions();
  ASSERT_EQ(list.size(), 2u);
  // The later sale comes first, so the first one is at index 1 from here on.
  EXPECT_EQ(list[0].id, b.id);

  PosTransaction replaced = a;
  replaced.total = 99;
  replaced.notes = "fixed";
  store.replaceTransaction(a.id, replaced);
  const int writes = env.local.setCalls();
  // An id that is not in the list must leave storage untouched, not rewrite the same list.
  store.replaceTransaction("missing", replaced);
  EXPECT_EQ(env.local.setCalls(), writes);
  list = store.getTransactions();
  EXPECT_EQ(list[1].total, 99);
  EXPECT_EQ(list[1].notes, "fixed");
}

TEST_F(PosStoreTest, ASaleIsPutInFrontOfWhateverListIsStored) {
  // An empty list with a blank in it, a value that is no list at all, and a list with one sale.
  // put() replaces the record in each round, so the rounds do not build on one another.
  for (const char* stored : {"[ ]", "{}", "[{\"id\":\"old\",\"total\":5}]"}) {
    put(keys::kTransactions, stored);
    const PosTransaction added = store.addTransaction(PosTransaction{});
    const auto list = store.getTransactions();
    ASSERT_FALSE(list.empty()) << stored;
    EXPECT_EQ(list[0].id, added.id);
    // The expected size is read off the seed: only the text holding "old" has a sale to keep,
    // which makes 2 with the new one.
    EXPECT_EQ(list.size(), std::string_view(stored).find("old") == std::string_view::npos ? 1u : 2u);
  }
}

TEST_F(PosStoreTest, Bookings) {
  Booking withNumber;
  withNumber.booking_number = "BKG-KEEP";
  const Booking kept = store.addBooking(withNumber);
  EXPECT_EQ(kept.booking_number, "BKG-KEEP");
  // A booking that brings its own number uses up no serial, so the day's record does not exist yet
  // and the next booking gets 0001.
  EXPECT_FALSE(records.readRecord("qv_pos_booking_serial_20260115"));
  const Booking issued = store.addBooking(Booking{});
  EXPECT_EQ(issued.booking_number, "BKG-20260115-0001");
  EXPECT_EQ(issued.created_at, issued.updated_at);

  // One second is enough to tell the update's stamp from the one set on adding.
  env.clock.advance(1000);
  store.updateBooking(kept.id, obj(R"({"name":"Table 5"})"));
  const auto bookings = store.getBookings();
  ASSERT_EQ(bookings.size(), 2u);
  EXPECT_EQ(bookings[0].id, issued.id);  // the update keeps its place
  EXPECT_EQ(bookings[1].name, "Table 5");
  EXPECT_EQ(bookings[1].updated_at, "2026-01-15T05:00:01.000Z");
  store.deleteBooking(issued.id);
  EXPECT_EQ(store.getBookings().size(), 1u);
}

}  // namespace
}  // namespace qv::pos
