/*
 * Checks the Reports view from stored sales to finished output: the snapshot built from a JSON
 * list, the cache that keeps it between openings, the period figures, the customer ledger, the
 * view models and the exports. Small builders make sales as JSON, either handed straight to a
 * snapshot or written through a record store that the cache then reads. The cache tests share a
 * pattern: open, change one thing, open again, then compare whether it was rebuilt, how many sales
 * were added, and the full contents against a snapshot made from scratch. Most expected figures
 * depend on the fixed clock and its +05:30 offset.
 */
#include "core/admin/sales_reports.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <utility>

#include "core/admin/sales_report_exports.h"
#include "core/platform/calendar.h"
#include "core/platform/test_services.h"
#include "core/pos/history.h"
#include "core/pos/rounding.h"
#include "core/pos/store.h"

namespace qv::admin::reports {
namespace {

namespace json = boost::json;
using platform::epochMillisOf;

// Local time is India's (+05:30); "now" is 2026-01-15 10:30 local unless a test moves it.
struct Fixture {
  // Each test gets its own storage and clock, so moving the time or writing sales in one cannot
  // affect another.
  platform::TestServices env;
  const platform::Clock& clock() { return env.clock; }
  // The wall time is first read as if it were UTC, then moved back by 330 minutes. For example
  // 10:30 local on 15 January becomes 05:00 UTC, the starting time of the test services.
  void setLocalNow(int y, int m, int d, int h, int mi) { env.clock.set(epochMillisOf(y, m, d, h, mi) - 330 * 60'000); }
};

// An ISO instant of a local (+05:30) wall time.
std::string localIso(int y, int m, int d, int h, int mi, int s = 0, int ms = 0) {
  // The same shift as for the clock, so that a sale written for 09:00 local and a clock set to
  // 09:00 local name the same instant. Midnight local on the 15th is written as 18:30 on the 14th.
  return platform::isoTimestamp(epochMillisOf(y, m, d, h, mi, s, ms) - 330 * 60'000);
}

// A line as it lies in storage, with just the members these tests read. An empty SKU is written as
// an empty text rather than left out.
json::object line(std::string name, std::string sku, double price, double quantity, std::string icon = "📦") {
  return {{"name", std::move(name)}, {"sku", std::move(sku)}, {"icon", std::move(icon)},
          {"price", price},          {"quantity", quantity},  {"kind", "product"}};
}

// Tests fill this by position, so the order of the members is part of its use: a new member
// belongs at the end, or the existing braces would give their values to the wrong ones. A sale
// with only an invoice and a time is a paid cash sale of 100 to a nameless customer.
struct SaleSpec {
  std::string invoice;
  std::string created_at;
  double total = 100;
  std::string mode = "Cash";
  std::string name, phone;
  json::array items;
  std::optional<double> balance = 0;
};

// The stored form of a spec. Pay Later is stored as received 0 and other modes as received in
// full, whatever the balance says, so a test may give a balance that does not follow from the two.
json::object stored(const SaleSpec& s) {
  json::object o{{"id", s.invoice + "-id"},
                 {"invoice_number", s.invoice},
                 {"created_at", s.created_at},
                 {"items", s.items},
                 {"subtotal", s.total},
                 {"tax_enabled", false},
                 {"tax_rate", 0},
                 {"tax_amount", 0},
                 {"total", s.total},
                 {"received", s.mode == "Pay Later" ? 0 : s.total},
                 {"total_qty", 1},
                 {"payment_mode", s.mode},
                 {"customer", json::object{{"name", s.name}, {"phone", s.phone}, {"address", ""}}}};
  // Without a value the member is left out rather than written as 0 or null, which lets tests tell
  // a sale with no stored balance from one that owes nothing.
  if (s.balance) o["balance"] = *s.balance;
  return o;
}

// Keeps the order of the specs, so index 0 of the snapshot is the first spec. No reference to the
// list is kept here, so the snapshot must hold whatever it needs of it.
SalesSnapshot snapshotOf(const std::vector<SaleSpec>& specs, const platform::Clock& clock, std::string symbol = "₹") {
  json::array list;
  for (const auto& s : specs) list.push_back(stored(s));
  return SalesSnapshot::from(std::make_shared<const json::value>(std::move(list)), symbol, clock);
}

// Feeds wrongly typed members along with good ones: a bad member falls back to its own default and
// the rest of the sale is still read, while an element that is no object is dropped from the list.
TEST(SalesReportSnapshot, MembersOfSalesAndLinesAndTheirSearchTexts) {
  Fixture f;
  const json::array list{
      json::object{{"invoice_number", ""},
                   {"created_at", localIso(2026, 1, 15, 9, 0)},
                   {"total", "100"},  // not a number: 0
                   {"tax_enabled", "yes"},
                   {"balance", 5},
                   {"customer", json::object{{"name", "ÉLODIE Ng"}, {"phone", "98"}}},
                   {"items", json::array{line("Crème BRÛLÉE", "CB-1", 10, 1), 42, line("A×B", "", 5, 2)}}},
      json::object{{"invoice_number", "INV-2"}, {"created_at", 17}, {"customer", "Ravi"}, {"items", "none"}, {"total", 50}},
      "not a sale",
  };
  // The empty symbol is deliberate: the snapshot must fall back to the rupee sign.
  const SalesSnapshot s = SalesSnapshot::from(std::make_shared<const json::value>(list), "", f.clock());
  // Three elements go in and two sales come out, because the bare text is skipped. Indices into
  // the snapshot are therefore not indices into the stored list.
  ASSERT_EQ(s.sales.size(), 2u);
  const ReportSale &a = s.sales[0], &b = s.sales[1];
  EXPECT_EQ(s.symbol, "₹");
  EXPECT_EQ(a.total, 0);
  EXPECT_FALSE(a.tax_enabled);
  EXPECT_EQ(a.balance, 5);
  EXPECT_EQ(a.name, "ÉLODIE Ng");
  // The number 42 between the two lines is dropped, so the third stored element becomes items[1].
  // Its amount is price times quantity, 5 × 2 = 10.
  ASSERT_EQ(a.items.size(), 2u);
  EXPECT_EQ(a.items[1].name, "A×B");
  EXPECT_EQ(a.items[1].amount(), 10);
  EXPECT_EQ(dateTimeText(a), "15/01/2026 09:00");
  // The time was stored as the number 17, which is not a text to parse, so the sale has no instant
  // at all rather than one near 1970.
  EXPECT_FALSE(b.at);
  EXPECT_EQ(b.name, "");
  EXPECT_TRUE(b.items.empty());
  EXPECT_EQ(b.total, 50);
  // An absent balance stays absent; only a stored one, like the 5 of the first sale, has a value.
  EXPECT_FALSE(b.balance);

  // The terms probe trimming, case folding beyond ASCII and field borders. × and ÷ lie 0x20 apart,
  // as upper and lower case letters of Latin-1 do, so folding by that distance alone would make
  // them equal. "ng98" would match if the name and phone were joined with nothing between them.
  // "ravi" finds nothing because that customer was stored as a text, not an object.
  struct Case {
    const char* search;
    bool a, b;
  } cases[] = {
      {"élodie", true, false},       {" Crème brûlée ", true, false}, {"cb-1", true, false},
      {"a×b", true, false},          {"a÷b", false, false},           {"ng98", false, false},  // two fields
      {"inv-2", false, true},        {"ravi", false, false},
  };
  // The typed text goes through searchTerm before matching, as invoiceMatches is given the
  // prepared term and not the raw input.
  for (const auto& c : cases) {
    const std::string term = searchTerm(c.search);
    EXPECT_EQ(invoiceMatches(a, term), c.a) << c.search;
    EXPECT_EQ(invoiceMatches(b, term), c.b) << c.search;
  }
}

// Every member of every sale the snapshot holds, and its symbol: two snapshots with equal
// descriptions show the same figures, rows and texts.
json::array described(const SalesSnapshot& s) {
  // The symbol takes the first place, so a description has one element more than the snapshot has
  // sales.
  json::array out{json::value(s.symbol)};
  for (const ReportSale& sale : s.sales) {
    json::array lines;
    for (const ReportLine& l : sale.items) lines.push_back(json::array{l.name, l.sku, l.icon, l.price, l.quantity});
    // An absent instant or balance becomes null, so it cannot compare equal to a stored 0. The
    // search text is included as well, since a fault there would show in searches and nowhere
    // else. A new member of ReportSale has to be added here, or the comparisons in the cache tests
    // will not notice it.
    out.push_back(json::array{sale.invoice_number, sale.created_at, sale.at ? json::value(*sale.at) : json::value(),
                              dateTimeText(sale), sale.localDay, sale.total, sale.subtotal, sale.tax_amount,
                              sale.tax_rate, sale.total_qty, sale.received,
                              sale.balance ? json::value(*sale.balance) : json::value(), sale.tax_enabled,
                              sale.payment_mode, sale.name, sale.phone, sale.address, std::move(lines), sale.haystack});
  }
  return out;
}

// Building in pages has to give the same result as building from the whole list, and neither
// result may depend on the JSON it was read from.
TEST(SalesReportSnapshot, BuiltInPagesIsBuiltWholeAndOutlivesTheList) {
  Fixture f;
  // Recurring products and customers (texts held once), and what a list may hold besides sales.
  const char* const names[] = {"ÉLODIE Ng", "", "Ravi"};
  json::array list;
  // The remainders mix the sales so that texts recur in different combinations. Sale 4, for
  // example, is Tea without a SKU, sold for Cash to the nameless customer with phone 98450, and
  // has no balance because 4 % 4 is 0.
  for (int i = 0; i < 9; ++i) {
    json::array items{line(i % 2 ? "Crème BRÛLÉE" : "Tea", i % 2 ? "CB-1" : "", 10 + i, 1 + i % 3),
                      line("A×B", "AB", 5, 2, "🧃")};
    if (i == 3) items.push_back(42);
    list.push_back(stored({"INV-" + std::to_string(i), localIso(2026, 1, 15 - i, 9, i), 50.0 + i,
                           i % 3 ? "Cash" : "UPI", names[i % 3], i % 3 ? "98450" : "", std::move(items),
                           i % 4 ? std::optional<double>(i) : std::nullopt}));
    if (i == 4) list.push_back("not a sale");
  }
  // A sale with a wrongly typed number, items and customer and no time still counts as a sale. The
  // list now has 11 elements: nine sales, the bare text and this one.
  list.push_back(json::object{{"invoice_number", 7}, {"items", "none"}, {"customer", "Ravi"}});
  const auto whole = std::make_shared<const json::value>(list);
  const json::array expected = described(SalesSnapshot::from(whole, "$", f.clock()));
  ASSERT_EQ(expected.size(), 11u);  // the symbol and ten sales

  // With 11 elements, 10 leaves a last page of one, 11 is exactly the list and 12 is more than it.
  // 1, 3 and 4 put the page borders at different places around the element that is no sale.
  for (const size_t pageSize : {1, 3, 4, 10, 11, 12}) {
    SCOPED_TRACE("pages of " + std::to_string(pageSize));
    SnapshotBuilder builder("$", f.clock(), pageSize);  // expecting fewer sales than come
    for (size_t at = 0; at < list.size(); at += pageSize) {
      // A page of its own, gone before the next: under the sanitizers a view into it fails.
      const json::array page(list.begin() + at, list.begin() + std::min(at + pageSize, list.size()));
      builder.add(std::span<const json::value>(page.data(), page.size()));
    }
    // Finishing consumes the builder, which is why it is called on a moved one; a new builder is
    // made for each page size.
    const SalesSnapshot paged = std::move(builder).finish();
    EXPECT_EQ(described(paged), expected);
    EXPECT_EQ(ledgerView(paged, ""), ledgerView(SalesSnapshot::from(whole, "$", f.clock()), ""));
  }

  // Built from a parse no one holds any longer, and moved.
  auto parse = std::make_shared<const json::value>(list);
  // The exchange empties the local pointer, so once this statement ends no one here owns the
  // parse. A snapshot that merely pointed into it would be left with dead texts.
  SalesSnapshot built = SalesSnapshot::from(std::exchange(parse, nullptr), "$", f.clock());
  // Moving is tested apart from building because texts held by view must still point at living
  // memory in the new object. A short string stored inside the object, for one, would change its
  // address.
  const SalesSnapshot moved = std::move(built);
  EXPECT_EQ(described(moved), expected);
  // Reads a text made from two recurring ones, the icon and the name of the second line, through
  // the moved snapshot.
  EXPECT_EQ(invoiceDetail(moved, 0).at("items").as_array()[1].at("item"), "🧃 A×B");
}

// Sales recorded as the counter records them, in the record store the Reports view reads.
struct Shop {
  // The order of the members matters: they are built from top to bottom, and each later one refers
  // to an earlier one. The storage wrapper needs env, the services need the wrapper, the record
  // store needs the services and the sales store needs the record store.
  platform::TestServices env;
  // The same storage as a plain browser's local storage: no change stamps.
  platform::UnstampedStorage unstamped{env.local};
  platform::Services withoutStamps{unstamped, env.session, env.clock, env.random, env.crypto, env.log, env.notifier};
  storage::RecordStore records;
  pos::PosStore store{records};
  // Picks the services once for the whole life of the shop. Support for rows is switched on in the
  // body, after the record store is made but before a sale is written, so the list is kept in one
  // form from its first sale.
  explicit Shop(bool listRows = false, bool stamped = true) : records(stamped ? env.services() : withoutStamps) {
    env.local.supportListRows(listRows);
  }
  // Returns the sale as the store gives it back, since an edit needs the id to find it again.
  pos::PosTransaction sell(std::string invoice, double total = 100) {
    pos::PosTransaction sale;
    sale.invoice_number = std::move(invoice);
    pos::SaleLine tea;
    tea.name = "Tea";
    tea.price = total;
    tea.quantity = 1;
    sale.items = {tea};
    sale.subtotal = sale.total = sale.received = total;
    return store.addTransaction(sale);
  }
  // Reads through the shop's own record store, so while its cache is on, repeated calls can give
  // the same parse. The tests of identity rely on that; those that need an independent reading
  // make a second record store.
  std::shared_ptr<const json::value> sales() { return records.readJson(pos::keys::kTransactions); }
};

// The result views texts held by the snapshot, so it must be used before that snapshot is replaced
// or destroyed.
std::vector<std::string_view> invoices(const SalesSnapshot& snapshot) {
  std::vector<std::string_view> numbers;
  for (const ReportSale& sale : snapshot.sales) numbers.push_back(sale.invoice_number);
  return numbers;
}

// Covers the opening that is handed a parsed list. It has no count of additions to rely on, so a
// new sale leads to a new build.
TEST(SalesReportSnapshotCache, SalesRecordedOrChangedBetweenOpeningsAreInTheNext) {
  for (bool listRows : {false, true}) {  // one stored value, or rows as the desktop engine keeps lists
    SCOPED_TRACE(listRows ? "rows" : "one value");
    Shop shop(listRows);
    const pos::PosTransaction first = shop.sell("INV-1");
    SnapshotCache cache;
    EXPECT_EQ(invoices(cache.open(shop.sales(), "₹", shop.env.clock).snapshot), std::vector<std::string_view>{"INV-1"});
    cache.close();
    EXPECT_FALSE(cache.open(shop.sales(), "₹", shop.env.clock).built);  // nothing recorded meanwhile
    cache.close();

    shop.sell("INV-2");
    const auto second = cache.open(shop.sales(), "₹", shop.env.clock);
    EXPECT_TRUE(second.built);
    EXPECT_EQ(invoices(second.snapshot), (std::vector<std::string_view>{"INV-2", "INV-1"}));

    // The cache has not been closed since the second opening, so this is a refresh of an open
    // view.
    shop.sell("INV-3");  // while open: the refresh reads it
    EXPECT_EQ(cache.open(shop.sales(), "₹", shop.env.clock).snapshot.sales.size(), 3u);
    cache.close();

    pos::PosTransaction edited = first;
    edited.total = 40;
    shop.store.replaceTransaction(first.id, edited);
    const auto afterEdit = cache.open(shop.sales(), "₹", shop.env.clock);
    EXPECT_TRUE(afterEdit.built);
    ASSERT_EQ(afterEdit.snapshot.sales.size(), 3u);
    // New sales go in front, so the first one recorded is last, at index 2.
    EXPECT_EQ(afterEdit.snapshot.sales[2].total, 40);
    cache.close();
    // Closing leaves nothing open even though the snapshot may be kept for the next opening.
    EXPECT_FALSE(cache.opened());
  }
}

// With a parsed list the cache goes by the identity of the parse, the symbol, and the clock with
// its zone. Each case changes one of these, or something that must not matter.
TEST(SalesReportSnapshotCache, KeptWhileTheListSymbolAndZoneAreTheSame) {
  struct Case {
    const char* between;
    std::function<void(Shop&, std::string& symbol, const platform::Clock*& clock)> change;
    bool built;
  };
  // It has the same time and offset as the shop's clock, so the snapshot would come out equal. The
  // case still expects a build: another clock object is not assumed to give the same local times.
  platform::FixedClock otherClock(platform::TestServices::kDefaultNow, 330);
  const Case cases[] = {
      {"nothing", [](Shop&, std::string&, const platform::Clock*&) {}, false},
      {"a day passing", [](Shop& s, std::string&, const platform::Clock*&) { s.env.clock.advance(86'400'000); }, false},
      {"the default symbol written out", [](Shop&, std::string& sym, const platform::Clock*&) { sym = ""; }, false},
      {"the list read afresh from storage",
       [](Shop& s, std::string&, const platform::Clock*&) { s.records.setCacheEnabled(false); }, true},
      {"another symbol", [](Shop&, std::string& sym, const platform::Clock*&) { sym = "$"; }, true},
      {"another time zone", [](Shop& s, std::string&, const platform::Clock*&) { s.env.clock.setOffsetMinutes(60); }, true},
      {"another clock", [&](Shop&, std::string&, const platform::Clock*& c) { c = &otherClock; }, true},
  };
  // The snapshot, cache and shop are new for each pass, so a case cannot profit from what an
  // earlier one left behind.
  for (const auto& c : cases) {
    for (bool closed : {true, false}) {  // reopened, or refreshed while open
      SCOPED_TRACE(std::string(c.between) + (closed ? ", closed" : ", open"));
      Shop shop;
      shop.sell("INV-1");
      SnapshotCache cache;
      std::string symbol = "₹";
      // A pointer rather than a reference, so that a case can put another clock in its place.
      const platform::Clock* clock = &shop.env.clock;
      ASSERT_TRUE(cache.open(shop.sales(), symbol, *clock).built);
      if (closed) cache.close();
      c.change(shop, symbol, clock);
      const auto [snapshot, built, added] = cache.open(shop.sales(), symbol, *clock);
      // Letting a day pass changes now but not the local time of any sale, so it must not cost a
      // build. Turning the store's cache off gives an equal list in a new parse, which this form
      // of opening cannot recognise, so it builds.
      EXPECT_EQ(built, c.built);
      EXPECT_EQ(added, 0u);
      EXPECT_EQ(snapshot.symbol, symbol.empty() ? "₹" : symbol);
      // What the page shows of the sale follows the zone.
      EXPECT_EQ(dateTimeText(snapshot.sales.at(0)),
                shop.env.clock.offsetMinutes() == 60 ? "15/01/2026 06:00" : "15/01/2026 10:30");
    }
  }
}

TEST(SalesReportSnapshotCache, ClosedItLeavesTheListToTheNextSale) {
  // Uses the plain storage, where the list is one value and recording a sale has to change the
  // whole parsed list.
  Shop shop;
  shop.sell("INV-1");
  SnapshotCache cache;
  (void)cache.open(shop.sales(), "₹", shop.env.clock);
  // Without this the cache would still own the parse, and the sale would have to leave that copy
  // alone and make another.
  cache.close();
  // A weak pointer does not count as an owner, so watching the list does not itself force a copy.
  // The shared pointer returned by the call is gone at the end of this line.
  const std::weak_ptr<const json::value> before = shop.sales();
  shop.sell("INV-2");
  // Held by no one but the store, the list was handed to the sale and changed in place rather
  // than copied whole (and kept alive beside its successor).
  EXPECT_TRUE(before.expired());
  const auto opened = cache.open(shop.sales(), "₹", shop.env.clock);
  EXPECT_TRUE(opened.built);
  EXPECT_EQ(opened.snapshot.sales.size(), 2u);
}

// Here the cache is given the record store and reads the rows itself, in pages of 3: the seven
// sales come as 3, 3 and 1.
TEST(SalesReportSnapshotCache, ReadFromTheStoredRowsAPageAtATime) {
  Shop shop(/*listRows=*/true);
  for (int i = 0; i < 7; ++i) shop.sell("INV-" + std::to_string(i), 10 + i);
  storage::RecordStore reader(shop.env.services());  // nothing of the list at hand
  SnapshotCache cache;
  // Taken before the opening, so that just the reads the opening causes are compared.
  const int wholeReads = shop.env.local.rowReads(pos::keys::kTransactions);
  const auto [snapshot, built, added] = cache.open(reader, pos::keys::kTransactions, "₹", shop.env.clock, 3);
  EXPECT_TRUE(built);
  EXPECT_EQ(added, 0u);
  EXPECT_EQ(shop.env.local.rowReads(pos::keys::kTransactions), wholeReads);  // pages only
  // The comparison reads the whole list through the shop's own store, so it comes after the
  // counter check above; done earlier it could have raised the count.
  EXPECT_EQ(described(snapshot), described(SalesSnapshot::from(shop.sales(), "₹", shop.env.clock)));
  EXPECT_EQ(snapshot.sales.size(), 7u);

  // A row no one can open: no sales, as a whole read finds, and read again next time.
  std::vector<int64_t> ids;
  // Puts a raw text that is not a stored sale among the rows, going past the record store.
  ASSERT_TRUE(shop.env.local.listRows()->insertRows(pos::keys::kTransactions, std::nullopt, {"sealed"}, ids).ok());
  EXPECT_TRUE(cache.open(reader, pos::keys::kTransactions, "₹", shop.env.clock, 3).snapshot.sales.empty());
  // The empty result must not be kept as a valid snapshot, or the view would stay empty after the
  // rows could be read again.
  EXPECT_TRUE(cache.open(reader, pos::keys::kTransactions, "₹", shop.env.clock, 3).built);
}

// With change stamps the cache can tell more than identity does: that a list parsed anew is the
// same, or that it differs just by sales put in front. Nine changes are run over three storages,
// both reopened and refreshed, which makes 54 passes.
TEST(SalesReportSnapshotCache, KeptWhileTheStorageStampOfTheSalesIsTheSame) {
  // What a case may change. The shop comes first because the default clock is taken from it when
  // the rest is left to the defaults.
  struct Between {
    Shop& shop;
    pos::PosTransaction first;
    std::string symbol = "₹";
    const platform::Clock* clock = &shop.env.clock;
  };
  platform::FixedClock otherClock(platform::TestServices::kDefaultNow, 330);
  struct Case {
    const char* between;
    // Two expectations are kept for each case. Without stamps the cache has just the identity of
    // the parse to go by, so even a single sale leads to a build there, and added stays 0.
    std::function<void(Between&)> change;
    bool built, builtWithoutStamps;
    size_t added = 0;  // with stamps
  };
  // Additions made through the same record store are carried over, even with its cache emptied
  // between them. An edit or a sale through a second record store is expected to build, since the
  // new stamp then cannot be explained by this store's own additions.
  const Case cases[] = {
      {"nothing", [](Between&) {}, false, false},
      // The stamp tells what the parse's identity cannot: the list is the same.
      {"the list read afresh from storage", [](Between& b) { b.shop.records.setCacheEnabled(false); }, false, true},
      // The sale alone is read, and put in front.
      {"a sale", [](Between& b) { b.shop.sell("INV-2", 70); }, false, true, 1},
      {"two sales, the list read afresh between",
       [](Between& b) {
         b.shop.sell("INV-2", 70);
         b.shop.records.setCacheEnabled(false);
         b.shop.records.setCacheEnabled(true);
         b.shop.sell("INV-3", 20);
       },
       false, true, 2},
      {"an edit",
       [](Between& b) {
         pos::PosTransaction edited = b.first;
         edited.total = 40;
         b.shop.store.replaceTransaction(b.first.id, edited);
       },
       true, true},
      {"a sale by another writer",
       [](Between& b) {
         // The second store is given the services the shop's store uses, so that it writes with or
         // without stamps as the pass requires.
         storage::RecordStore records(b.shop.records.services());
         pos::PosStore(records).addTransaction(b.first);
       },
       true, true},
      {"another symbol", [](Between& b) { b.symbol = "$"; }, true, true},
      {"another time zone", [](Between& b) { b.shop.env.clock.setOffsetMinutes(60); }, true, true},
      {"another clock", [&](Between& b) { b.clock = &otherClock; }, true, true},
  };
  for (const auto& c : cases) {
    for (const char* storage : {"one value", "rows", "no stamps"}) {
      for (bool closed : {true, false}) {  // reopened, or refreshed while open
        SCOPED_TRACE(std::string(c.between) + ", " + storage + (closed ? ", closed" : ", open"));
        const bool stamped = std::string_view(storage) != "no stamps";
        Shop shop(std::string_view(storage) == "rows", stamped);
        // The first sale is kept with the case because the edit needs its id and the other writer
        // records it once more.
        Between b{shop, shop.sell("INV-1")};
        SnapshotCache cache;
        ASSERT_TRUE(cache.open(shop.records, pos::keys::kTransactions, b.symbol, *b.clock).built);
        if (closed) cache.close();
        c.change(b);
        const auto [snapshot, built, added] = cache.open(shop.records, pos::keys::kTransactions, b.symbol, *b.clock);
        // Built and added are checked apart: a carried sale gives built false with added 1, while
        // a full build gives built true with added 0 here.
        EXPECT_EQ(built, stamped ? c.built : c.builtWithoutStamps);
        EXPECT_EQ(added, stamped ? c.added : 0);
        // Kept or built, it shows the sales as stored.
        storage::RecordStore reader(shop.env.services());
        // The reference is read by a store of its own, so a stale cache in the shop's store cannot
        // make both sides agree wrongly.
        EXPECT_EQ(described(snapshot),
                  described(SalesSnapshot::from(reader.readJson(pos::keys::kTransactions), b.symbol, *b.clock)));
      }
    }
  }
}

// Sales of many kinds, some texts recurring (products, customers) and some new with each sale.
json::object variedSale(int n, const platform::Clock& clock) {
  // Sale 15, traced: it has a Crème BRÛLÉE at 25 and a quantity of 1, a line "Special 15", and a
  // 42 that is no line because 15 divides by 5. It was paid by UPI by "Customer 15" with no phone,
  // for a total of 65 and a balance of 1.
  const char* const names[] = {"ÉLODIE Ng", "", "Ravi", "Customer "};
  json::array items{line(n % 2 ? "Crème BRÛLÉE" : "Tea", n % 2 ? "CB-1" : "", 10 + n, 1 + n % 3),
                    line("Special " + std::to_string(n), "SP-" + std::to_string(n), 5, 2, "🧃")};
  if (n % 5 == 0) items.push_back(42);
  // The days go back by n % 9, so they jump: sale 8 lies eight days back and sale 9 is of today
  // again. The list is thus not in time order, and the cache may not lean on one.
  const int64_t at = clock.nowMillis() - int64_t{n % 9} * 86'400'000 - n * 60'000;
  SaleSpec spec{"INV-" + std::to_string(n), platform::isoTimestamp(at), 50.0 + n, n % 3 ? "Cash" : "UPI",
                std::string(names[n % 4]) + (n % 4 == 3 ? std::to_string(n) : ""), n % 3 ? "98450" : "",
                std::move(items), n % 4 ? std::optional<double>(n % 7) : std::nullopt};
  return stored(spec);
}

// The counter's way of recording sales: each put in front of the list.
void record(storage::RecordStore& records, int from, int to, const platform::Clock& clock) {
  // The range leaves out its end, so 12 to 13 is one sale. A failing ASSERT in a helper ends this
  // function alone; the calling test runs on with fewer sales.
  for (int n = from; n < to; ++n) ASSERT_TRUE(records.prependJson(pos::keys::kTransactions, {variedSale(n, clock)}));
}

// The snapshot a new opening would build from the list as stored.
json::array describedFromScratch(Shop& shop, std::string_view symbol = "₹") {
  // A new record store has no parse at hand and no cached snapshot, so this depends on nothing but
  // what was stored.
  storage::RecordStore reader(shop.env.services());
  return described(SalesSnapshot::from(reader.readJson(pos::keys::kTransactions), symbol, shop.env.clock));
}

// A carried snapshot must be equal in every described member to a rebuilt one, including the local
// times and search texts of the sales put in front.
TEST(SalesReportSnapshotCache, SalesRecordedSinceArePutInFrontAsABuildWouldHaveThem) {
  for (bool listRows : {false, true}) {
    SCOPED_TRACE(listRows ? "rows" : "one value");
    Shop shop(listRows);
    record(shop.records, 0, 12, shop.env.clock);
    SnapshotCache cache;
    ASSERT_TRUE(cache.open(shop.records, pos::keys::kTransactions, "₹", shop.env.clock, 5).built);
    cache.close();
    // Carries one, seven and one more sale in turn. Seven is more than the page size of 5, and
    // each later round adds to a snapshot that was itself already carried.
    for (const auto& [from, to] : {std::pair{12, 13}, std::pair{13, 20}, std::pair{20, 21}}) {
      SCOPED_TRACE(to);
      record(shop.records, from, to, shop.env.clock);
      const auto [snapshot, built, added] = cache.open(shop.records, pos::keys::kTransactions, "₹", shop.env.clock, 5);
      EXPECT_FALSE(built);
      EXPECT_EQ(added, static_cast<size_t>(to - from));
      EXPECT_EQ(described(snapshot), describedFromScratch(shop));
      // Every sale has a line named Special, so the search keeps all groups and reads the search
      // texts of old and new sales alike.
      EXPECT_EQ(ledgerView(snapshot, "special"), ledgerView(SalesSnapshot::from(shop.sales(), "₹", shop.env.clock), "special"));
      cache.close();
    }
  }
}

// Preparation runs in steps between other work, so the list may change halfway. Sales in front
// must be taken along, while any other change makes the pages already read worthless.
TEST(SalesReportSnapshotCache, PreparedInSlicesBetweenSalesItIsTheWholeList) {
  struct Case {
    const char* between;  // what happens after the second and the fourth slice
    std::function<void(Shop&, int& next)> change;
    bool startsAgain;
  };
  const Case cases[] = {
      {"nothing", [](Shop&, int&) {}, false},
      {"sales at the counter",
       [](Shop& s, int& next) {
         record(s.records, next, next + 2, s.env.clock);
         next += 2;
       },
       false},
      {"a sale edited",
       [](Shop& s, int& next) {
         // Taking the list out of the store and writing it back whole is not an addition, so the
         // stamp no longer fits the pages read so far.
         auto list = *s.records.takeJson(pos::keys::kTransactions);
         list.as_array()[3].as_object()["total"] = next++;  // another total each time
         ASSERT_TRUE(s.records.writeJson(pos::keys::kTransactions, std::move(list)));
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.between);
    Shop shop(/*listRows=*/true);
    int next = 23;
    record(shop.records, 0, next, shop.env.clock);
    shop.records.setCacheEnabled(false);  // nothing of the list at hand, as after a start
    shop.records.setCacheEnabled(true);
    SnapshotCache cache;
    int slices = 0;
    // True means the snapshot is ready, so the step that finishes it is not counted in slices.
    while (!cache.prepare(shop.records, pos::keys::kTransactions, "₹", shop.env.clock, 4)) {
      ++slices;
      if (slices == 2 || slices == 4) c.change(shop, next);
      // Stops the test if the preparation keeps starting again instead of ending.
      ASSERT_LT(slices, 40);
    }
    // 23 sales in slices of 4 (the last one short), and as many again after a new start.
    EXPECT_EQ(slices, c.startsAgain ? 4 + 5 : 5);
    const auto wholeReads = shop.env.local.rowReads(pos::keys::kTransactions);
    const auto [snapshot, built, added] = cache.open(shop.records, pos::keys::kTransactions, "₹", shop.env.clock);
    EXPECT_EQ(shop.env.local.rowReads(pos::keys::kTransactions), wholeReads);  // pages only
    // Ready in advance counts as not built, and sales that came during the preparation are already
    // part of it, so added is 0 as well.
    EXPECT_FALSE(built);  // ready before the opening
    EXPECT_EQ(added, 0u);
    EXPECT_EQ(described(snapshot), describedFromScratch(shop));
    cache.close();

    // Ready, then a sale: the next opening reads that sale alone.
    EXPECT_TRUE(cache.prepare(shop.records, pos::keys::kTransactions, "₹", shop.env.clock, 4));
    record(shop.records, next, next + 1, shop.env.clock);
    const auto after = cache.open(shop.records, pos::keys::kTransactions, "₹", shop.env.clock);
    EXPECT_FALSE(after.built);
    EXPECT_EQ(after.added, 1u);
    EXPECT_EQ(described(after.snapshot), describedFromScratch(shop));
    // While the view is open its rows are indices into the snapshot: nothing moves them.
    const size_t shown = after.snapshot.sales.size();
    // The view is still open from the line above. Preparing must then report that it is done
    // without adding the sale, which waits for the next opening.
    record(shop.records, next + 1, next + 2, shop.env.clock);
    EXPECT_TRUE(cache.prepare(shop.records, pos::keys::kTransactions, "₹", shop.env.clock, 4));
    EXPECT_EQ(cache.opened()->sales.size(), shown);
  }

  // Begun and not finished, the opening reads the rest.
  Shop shop(/*listRows=*/true);
  record(shop.records, 0, 10, shop.env.clock);
  SnapshotCache cache;
  EXPECT_FALSE(cache.prepare(shop.records, pos::keys::kTransactions, "₹", shop.env.clock, 4));
  // This sale comes after the first page was read, so the opening has two jobs: read the six sales
  // left behind and put this one in front.
  record(shop.records, 10, 11, shop.env.clock);
  const auto opened = cache.open(shop.records, pos::keys::kTransactions, "₹", shop.env.clock);
  EXPECT_TRUE(opened.built);
  // Both flags are set here: built because rows of the list were still missing, added because one
  // sale came since the preparation began.
  EXPECT_EQ(opened.added, 1u);
  EXPECT_EQ(described(opened.snapshot), describedFromScratch(shop));
  // Another symbol by the next opening: made again.
  cache.close();
  EXPECT_TRUE(cache.open(shop.records, pos::keys::kTransactions, "$", shop.env.clock).built);
}

// A clock whose time moves on 5 ms each time it is read.
class TickingClock final : public platform::Clock {
 public:
  // Only the reading of now is altered; the zone is the given clock's, so the local times stay
  // comparable with a snapshot made with that clock.
  explicit TickingClock(const platform::Clock& zone) : zone_(zone) {}
  // The counter is raised after use, so the first reading adds nothing and the following ones add
  // 5, 10 and 15 ms. Time moves only by being read, which makes the number of pages in a step
  // exact.
  int64_t nowMillis() const override { return zone_.nowMillis() + 5 * ticks_++; }
  platform::LocalDateTime toLocal(int64_t epochMillis) const override { return zone_.toLocal(epochMillis); }

 private:
  const platform::Clock& zone_;
  mutable int64_t ticks_ = 0;
};

// Fixes the meaning of the time given to a step: it is checked between pages, so a page that was
// begun is finished, and a step makes progress even if the time is short.
TEST(SalesReportSnapshotCache, APreparationStepReadsPagesForTheTimeItIsGiven) {
  Shop shop(/*listRows=*/true);
  record(shop.records, 0, 30, shop.env.clock);
  const TickingClock clock(shop.env.clock);
  SnapshotCache cache;
  // The first step reads one page whatever the time (4 of 30); each later one a page at once,
  // then pages at 5 and 10 ms, not at 15.
  EXPECT_FALSE(cache.prepare(shop.records, pos::keys::kTransactions, "₹", clock, 4, 12));
  EXPECT_FALSE(cache.prepare(shop.records, pos::keys::kTransactions, "₹", clock, 4, 12));  // 16 of 30
  EXPECT_FALSE(cache.prepare(shop.records, pos::keys::kTransactions, "₹", clock, 4, 12));  // 28 of 30
  // Two of the 30 sales are left, fewer than a page, so this step reaches the end of the list and
  // reports it.
  EXPECT_TRUE(cache.prepare(shop.records, pos::keys::kTransactions, "₹", clock, 4, 12));
  // Opened with the ticking clock again, because another clock would lead to a build and hide
  // whether the preparation was used.
  const auto opened = cache.open(shop.records, pos::keys::kTransactions, "₹", clock);
  EXPECT_FALSE(opened.built);
  EXPECT_EQ(described(opened.snapshot), describedFromScratch(shop));
}

TEST(SalesReportSnapshotCache, APreparationsFirstStepReadsAShortPage) {
  Shop shop(/*listRows=*/true);
  // Five sales more than the first step may read, so that one step cannot finish the list.
  record(shop.records, 0, SnapshotCache::kPrepareFirstSales + 5, shop.env.clock);
  SnapshotCache cache;
  // Pages of more than the whole list: the first step still reads only the first few.
  const size_t page = SnapshotCache::kPrepareFirstSales + 10;
  // With a page longer than the list and 1000 ms to spend, the limit on the first step is what
  // leaves sales over. Without it this call would return true.
  EXPECT_FALSE(cache.prepare(shop.records, pos::keys::kTransactions, "₹", shop.env.clock, page, 1000));
  EXPECT_TRUE(cache.prepare(shop.records, pos::keys::kTransactions, "₹", shop.env.clock, page, 1000));
  const auto opened = cache.open(shop.records, pos::keys::kTransactions, "₹", shop.env.clock);
  EXPECT_FALSE(opened.built);
  EXPECT_EQ(described(opened.snapshot), describedFromScratch(shop));
}

TEST(SalesReportSnapshotCache, WithoutChangeStampsPreparingDoesNothing) {
  Shop shop(/*listRows=*/false, /*stamped=*/false);
  record(shop.records, 0, 5, shop.env.clock);
  SnapshotCache cache;
  // Without stamps a change between two steps could not be noticed. The answer is true all the
  // same, so that a caller looping until it is done stops at once.
  EXPECT_TRUE(cache.prepare(shop.records, pos::keys::kTransactions, "₹", shop.env.clock, 2));
  EXPECT_FALSE(cache.opened());
  const auto opened = cache.open(shop.records, pos::keys::kTransactions, "₹", shop.env.clock);
  EXPECT_TRUE(opened.built);  // nothing was made ahead
  EXPECT_EQ(opened.snapshot.sales.size(), 5u);
}

// A sale at an instant written as the counter writes it (UTC), or as any text.
json::value saleAt(int n, std::string createdAt) {
  // The number alone fixes the rest of the sale: number 8 is INV-8 for 18, paid by UPI by
  // "Customer 1". The time is free, as it is what these tests vary.
  return stored({"INV-" + std::to_string(n), std::move(createdAt), 10.0 + n, n % 2 ? "Cash" : "UPI",
                 "Customer " + std::to_string(n % 7), "", json::array{line("Tea", "T-1", 10.0 + n, 1)}});
}
json::value saleAt(int n, int64_t at) { return saleAt(n, platform::isoTimestamp(at)); }

// SalesOrder describes the run at the back of the list whose instants do not rise from front to
// back: how long it is and when its first sale was. Carrying it forward from the new sales alone
// must give what reading the whole list would.
TEST(SalesReportOrder, TheRunInTimeOrderAtTheBackOfTheListAndCarriedAsSalesComeInFront) {
  constexpr int64_t kHour = 3'600'000;
  const int64_t t = platform::TestServices::kDefaultNow;
  // Copies from the range on purpose, since braces around a single JSON value can be read as that
  // value and not as an array holding it.
  const auto list = [](std::initializer_list<json::value> sales) { return json::array(sales.begin(), sales.end()); };
  struct Case {
    const char* what;
    json::array stored;
    SalesOrder order;
  };
  // The newest instant is that of the run, not of the list: with a local time in the middle it is
  // one hour before now, although the sale in front is of now. A tie does not end the run. The
  // written offset puts 10:00 at 04:30 UTC, half an hour before now.
  const Case cases[] = {
      {"no sales", {}, {0, 0, std::nullopt}},
      {"newest first, a tie", list({saleAt(1, t), saleAt(2, t - kHour), saleAt(3, t - kHour), saleAt(4, t - 5 * kHour)}),
       {4, 4, t}},
      {"an older sale in front", list({saleAt(1, t - 2 * kHour), saleAt(2, t), saleAt(3, t - kHour)}), {3, 2, t}},
      // Local times read differently in each zone; unreadable ones and non-objects are no instant.
      {"a local time", list({saleAt(1, t), saleAt(2, "2026-01-15T09:00:00"), saleAt(3, t - kHour)}), {3, 1, t - kHour}},
      {"an unreadable time", list({saleAt(1, t), saleAt(2, "yesterday"), saleAt(3, t - kHour)}), {3, 1, t - kHour}},
      {"not a sale", list({saleAt(1, t), 42, saleAt(3, t - kHour)}), {3, 1, t - kHour}},
      {"the last one unreadable", list({saleAt(1, t), saleAt(2, "")}), {2, 0, std::nullopt}},
      {"an offset written", list({saleAt(1, "2026-01-15T10:00:00+05:30"), saleAt(2, t - kHour)}), {2, 2, t - 30 * 60'000}},
  };
  const auto same = [](const SalesOrder& a, const SalesOrder& b) {
    return a.count == b.count && a.sortedTail == b.sortedTail && a.newest == b.newest;
  };
  // Each front meets each list, 40 pairs. On the list in full order, the second front makes the
  // run 6 long, the third leaves it at 4, since its rear sale is older than the list's newest, and
  // the fourth gives 5, where its own first sale breaks it.
  const json::array fronts[] = {
      {},
      list({saleAt(10, t + 2 * kHour), saleAt(11, t + kHour)}),           // newer, in order
      list({saleAt(10, t + kHour), saleAt(11, t - 9 * kHour)}),           // the second older than the list's newest
      list({saleAt(10, t - 9 * kHour), saleAt(11, t + kHour)}),           // in order with the list, not with itself
      list({saleAt(10, "2026-01-15T12:00:00"), saleAt(11, t + kHour)}),  // a local time
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SalesOrder order = salesOrder(c.stored);
    EXPECT_TRUE(same(order, c.order)) << order.count << " " << order.sortedTail;
    for (size_t f = 0; f < std::size(fronts); ++f) {
      SCOPED_TRACE("front " + std::to_string(f));
      // Carried forward, it is the order of the whole list as it now stands.
      SalesOrder carried = order;
      // Works on a copy and sees just the front, never the stored sales, which is why the newest
      // instant of the run has to be kept along with its length.
      addInFront(carried, fronts[f]);
      json::array whole = fronts[f];
      whole.insert(whole.end(), c.stored.begin(), c.stored.end());
      const SalesOrder expected = salesOrder(whole);
      EXPECT_TRUE(same(carried, expected)) << carried.sortedTail << " for " << expected.sortedTail;
    }
  }

  // Kept in the summary beside History's sums, carried by the counter's additions; a summary
  // kept before the order was gets none.
  const auto summarizer = withSalesOrder(pos::salesSummarizer());
  // The wrapped summarizer makes History's sums and the order in one summary, so both must be
  // found in it.
  json::value summary = summarizer.of(cases[1].stored);
  EXPECT_TRUE(summary.as_object().contains("modes"));
  ASSERT_TRUE(salesOrderIn(summary));
  EXPECT_TRUE(same(*salesOrderIn(summary), cases[1].order));
  summarizer.addFront(summary, fronts[1]);
  // Goes through text and back, as a kept summary does, so the order has to survive being written
  // as JSON.
  const auto parsed = salesOrderIn(json::parse(json::serialize(summary)));
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(same(*parsed, {6, 6, t + 2 * kHour}));
  // Made without the wrapper, so it has sums but no order. Additions alone cannot tell how the
  // older sales lie, so the order must stay absent while the sums are still carried.
  json::value older = pos::salesSummary(cases[1].stored);
  summarizer.addFront(older, fronts[1]);
  EXPECT_FALSE(salesOrderIn(older));
  EXPECT_TRUE(older.as_object().contains("days"));
  // Refused in turn: a run longer than the list, a missing newest, a negative count and a newest
  // that is not a number. Trusting one of these could make a view stop reading too early.
  for (const char* text : {R"({"order":{"count":2,"sorted":3,"newest":null}})", R"({"order":{"count":2,"sorted":1}})",
                           R"({"order":{"count":-1,"sorted":0,"newest":null}})", R"({"order":{"count":2,"sorted":1,"newest":"x"}})"}) {
    EXPECT_FALSE(salesOrderIn(json::parse(text))) << text;
  }
}

// A shop whose History sums and sales order are kept beside its sales, as in the program.
void keepsOrder(storage::RecordStore& records) {
  // Tells the record store which summary to keep for the list. It has to be said to each store
  // that should carry the order along with its additions.
  records.summarizeList(std::string(pos::keys::kTransactions), withSalesOrder(pos::salesSummarizer()));
}
struct OrderedShop : Shop {
  // Registered before the first sale is written, so additions from the start on pass through the
  // summarizer.
  OrderedShop() : Shop(/*listRows=*/true) { keepsOrder(records); }
  // Nothing of the list at hand, as after a start.
  storage::RecordStore& restarted() {
    // Switching the cache off and on drops the parsed list but keeps the same store, with its
    // summarizer still registered. References to it stay good.
    records.setCacheEnabled(false);
    records.setCacheEnabled(true);
    return records;
  }
};

// If the back of the list is in time order, a view can stop at the first page that reaches behind
// its period. The sales before the run have to be read in any case, because their times say
// nothing about those behind them.
TEST(SalesReportSnapshotCache, InTimeOrderAViewReadsAsFarAsItsPeriodAndShowsWhatAWholeReadWould) {
  // Two sales a day for 60 days up to an hour ago (now is 2026-01-15 10:30 local), the newest
  // first, then one recorded now that is dated a week ago: the run in order starts behind it.
  OrderedShop shop;
  const int64_t now = shop.env.clock.nowMillis();
  constexpr int64_t kDay = 86'400'000;
  ASSERT_TRUE(shop.records.writeJson(pos::keys::kTransactions, json::array{saleAt(0, now - 60 * kDay)}));
  ASSERT_TRUE(shop.records.readSummary(pos::keys::kTransactions));  // History's first opening makes it
  for (int n = 1; n < 120; ++n) {
    // Sales lie twelve hours apart. The last, 119, is one hour old at 09:30 local; 118 is thirteen
    // hours old at 21:30 yesterday. Today therefore holds a single sale.
    ASSERT_TRUE(shop.records.prependJson(pos::keys::kTransactions, {saleAt(n, now - (119 - n) * kDay / 2 - 3'600'000)}));
  }
  ASSERT_TRUE(shop.records.prependJson(pos::keys::kTransactions, {saleAt(120, now - 7 * kDay)}));
  storage::RecordStore& reader = shop.restarted();
  const auto kept = reader.keptSummary(pos::keys::kTransactions);
  ASSERT_TRUE(kept);
  const auto order = salesOrderIn(*kept);
  ASSERT_TRUE(order);
  EXPECT_EQ(order->count, 121u);
  // One sale, the late entry in front, lies outside the run: 121 in the list and 120 in the run.
  EXPECT_EQ(order->sortedFrom(), 1u);

  // Making the reference puts the whole list into the shop's store, which is why the store is
  // restarted after it. Otherwise the partial reading might find the list at hand.
  const SalesSnapshot whole = SalesSnapshot::from(shop.sales(), "₹", shop.env.clock);
  shop.restarted();
  SnapshotCache cache;
  const auto opened = cache.open(reader, pos::keys::kTransactions, "₹", shop.env.clock);
  EXPECT_FALSE(opened.built);  // nothing read yet
  size_t held = 0;
  // The periods go from short to long because the cache holds on to what it has read and just
  // reads further.
  for (const Period period : {Period::Today, Period::Week, Period::Month, Period::Year}) {
    SCOPED_TRACE(std::string(periodKey(period)));
    // The page of 4 holds the late entry, today's sale and two of earlier days. The third is
    // already before midnight, so today needs no second page.
    cache.cover(reader, pos::keys::kTransactions, periodBounds(period, shop.env.clock).start, 4);
    const SalesSnapshot& partial = *cache.opened();
    // Not strictly more each time: in January the month and the year start on the same day, so the
    // year needs nothing further.
    EXPECT_GE(partial.sales.size(), held);
    held = partial.sales.size();
    // Today's sale and the one in front of it are in the first page of 4.
    EXPECT_EQ(held == 4, period == Period::Today);
    EXPECT_LT(held, whole.sales.size());
    // The partial snapshot must give the same view as the whole one, so a period may not show
    // anything that depends on sales it did not read.
    EXPECT_EQ(overviewView(partial, period, "", shop.env.clock), overviewView(whole, period, "", shop.env.clock));
    EXPECT_EQ(overviewView(partial, period, "customer 3", shop.env.clock),
              overviewView(whole, period, "customer 3", shop.env.clock));
    EXPECT_EQ(productsView(partial, period, ProductSort::Qty, "", shop.env.clock),
              productsView(whole, period, ProductSort::Qty, "", shop.env.clock));
  }
  // The ledger is every sale's.
  cache.cover(reader, pos::keys::kTransactions, std::nullopt, 4);
  // Covering without a start reads to the end of the list, after which the snapshot is the whole
  // one in every member.
  EXPECT_EQ(described(*cache.opened()), described(whole));
  EXPECT_EQ(ledgerView(*cache.opened(), ""), ledgerView(whole, ""));
  cache.close();

  // Opened again after a sale: that sale read, the rest kept.
  ASSERT_TRUE(shop.records.prependJson(pos::keys::kTransactions, {saleAt(121, now)}));
  const auto again = cache.open(reader, pos::keys::kTransactions, "₹", shop.env.clock);
  EXPECT_EQ(again.added, 1u);
  // The list was fully covered before, so the one new sale makes 122.
  EXPECT_EQ(again.snapshot.sales.size(), whole.sales.size() + 1);
  cache.close();

  // An edit drops the kept sums and order: the opening reads every sale, as without them.
  auto list = *shop.records.takeJson(pos::keys::kTransactions);
  // Any edit will do, even one that leaves the times alone: writing the list whole is what
  // invalidates the kept summary.
  list.as_array()[5].as_object()["total"] = 1;
  ASSERT_TRUE(shop.records.writeJson(pos::keys::kTransactions, std::move(list)));
  SnapshotCache fresh;
  const auto edited = fresh.open(shop.restarted(), pos::keys::kTransactions, "₹", shop.env.clock);
  EXPECT_TRUE(edited.built);
  EXPECT_EQ(edited.snapshot.sales.size(), whole.sales.size() + 1);
}

// Follows a shop whose kept sums do not have the order yet. It has to be gained in passing from a
// reading that is needed anyway, without losing the sums.
TEST(SalesReportSnapshotCache, ASummaryKeptBeforeTheOrderWasGetsItFromAWholeRead) {
  // Sales recorded by a version that kept History's sums alone; the one in front is older.
  Shop shop(/*listRows=*/true);
  shop.records.summarizeList(std::string(pos::keys::kTransactions), pos::salesSummarizer());
  const int64_t now = shop.env.clock.nowMillis();
  ASSERT_TRUE(shop.records.writeJson(pos::keys::kTransactions, json::array{saleAt(0, now - 9'000'000)}));
  ASSERT_TRUE(shop.records.readSummary(pos::keys::kTransactions));
  for (int n = 1; n < 9; ++n) {
    // Sales at steps of 1,000 seconds, each newer than the one before, so the nine so far are in
    // order.
    ASSERT_TRUE(shop.records.prependJson(pos::keys::kTransactions, {saleAt(n, now - (9 - n) * 1'000'000)}));
  }
  ASSERT_TRUE(shop.records.prependJson(pos::keys::kTransactions, {saleAt(9, now - 20'000'000)}));
  // This version: the first whole read of the sales gives the kept sums their order.
  keepsOrder(shop.records);
  // Registering the wrapped summarizer does not touch the summary already kept, so the order is
  // still missing at this point.
  ASSERT_FALSE(salesOrderIn(*shop.records.keptSummary(pos::keys::kTransactions)));
  SnapshotCache cache;
  // Without an order the cache cannot know where to stop, so this opening reads all ten sales, in
  // pages of 4.
  EXPECT_EQ(cache.open(shop.records, pos::keys::kTransactions, "₹", shop.env.clock, 4).snapshot.sales.size(), 10u);
  cache.close();
  const auto kept = shop.records.keptSummary(pos::keys::kTransactions);
  ASSERT_TRUE(kept);
  const auto order = salesOrderIn(*kept);
  ASSERT_TRUE(order);
  // Computed directly from the list, so the order gained from the pages is checked against an
  // independent one.
  const SalesOrder expected = salesOrder(shop.sales()->as_array());
  EXPECT_EQ(std::tuple(order->count, order->sortedTail, order->newest),
            std::tuple(expected.count, expected.sortedTail, expected.newest));
  EXPECT_EQ(order->sortedFrom(), 1u);
  EXPECT_TRUE(kept->as_object().contains("days"));
  // A fresh opening then reads only what its views need.
  shop.records.setCacheEnabled(false);
  shop.records.setCacheEnabled(true);
  SnapshotCache fresh;
  // An empty snapshot here means not read yet, not that there are no sales. A view has to call
  // cover before it shows figures.
  EXPECT_TRUE(fresh.open(shop.records, pos::keys::kTransactions, "₹", shop.env.clock).snapshot.sales.empty());
}

// A view open on part of the list refers to rows by index, so the rest may only be added behind
// them.
TEST(SalesReportSnapshotCache, OpenOnTheNewestSalesThePreparationReadsOnBehindThem) {
  OrderedShop shop;
  const int64_t now = shop.env.clock.nowMillis();
  ASSERT_TRUE(shop.records.writeJson(pos::keys::kTransactions, json::array{saleAt(0, now - 30 * 3'600'000)}));
  ASSERT_TRUE(shop.records.readSummary(pos::keys::kTransactions));
  for (int n = 1; n < 30; ++n) {
    ASSERT_TRUE(shop.records.prependJson(pos::keys::kTransactions, {saleAt(n, now - (30 - n) * 3'600'000)}));
  }
  storage::RecordStore& reader = shop.restarted();
  SnapshotCache cache;
  cache.open(reader, pos::keys::kTransactions, "₹", shop.env.clock);
  // Sales are an hour apart, the newest an hour old. The first page of 4 reaches four hours back,
  // past the two hours asked for, so most of the 30 stay unread.
  cache.cover(reader, pos::keys::kTransactions, now - 2 * 3'600'000, 4);
  const SalesSnapshot& open = *cache.opened();
  // These are views into the open snapshot and are compared after it has grown, so its texts have
  // to stay where they are while sales are added.
  const std::vector<std::string_view> shown = invoices(open);
  ASSERT_LT(shown.size(), 30u);
  while (!cache.prepare(reader, pos::keys::kTransactions, "₹", shop.env.clock, 4)) {
  }
  // The rows the view shows keep their places; the rest came behind them.
  const std::vector<std::string_view> after = invoices(*cache.opened());
  EXPECT_EQ(after.size(), 30u);
  // Compares by place and not by content alone: the first rows must be the same invoices in the
  // same order.
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), after.begin()));
  // A sale while it is open: nothing moves the view's rows until the next opening.
  cache.close();
  cache.open(reader, pos::keys::kTransactions, "₹", shop.env.clock);
  ASSERT_TRUE(shop.records.prependJson(pos::keys::kTransactions, {saleAt(30, now)}));
  EXPECT_TRUE(cache.prepare(reader, pos::keys::kTransactions, "₹", shop.env.clock, 4));
  // The sale is stored but must not show up yet; put in front now, it would move each row of the
  // open view by one.
  EXPECT_EQ(cache.opened()->sales.size(), 30u);
}

// The table pins the borders in local time. The week is today and the six days before it, from 9
// January; month and year start on their first day. All end with the end of today, so a sale dated
// tomorrow is in none of them.
TEST(SalesReportPeriods, MembershipAtTheEdgesOfEachPeriod) {
  Fixture f;  // Thursday 2026-01-15 10:30 local
  struct Case {
    const char* what;
    std::string created_at;
    bool today, week, month, year;
  } cases[] = {
      {"midnight today", localIso(2026, 1, 15, 0, 0), true, true, true, true},
      {"last millisecond of today", localIso(2026, 1, 15, 23, 59, 59, 999), true, true, true, true},
      {"23:59 yesterday", localIso(2026, 1, 14, 23, 59), false, true, true, true},
      {"after the end of today", localIso(2026, 1, 16, 0, 0), false, false, false, false},
      {"six days back at midnight", localIso(2026, 1, 9, 0, 0), false, true, true, true},
      {"seven days back at 23:59", localIso(2026, 1, 8, 23, 59), false, false, true, true},
      {"first of the month", localIso(2026, 1, 1, 0, 0), false, false, true, true},
      {"last day of last year", localIso(2025, 12, 31, 23, 59), false, false, false, false},
      {"unreadable created_at", "yesterday", false, false, false, false},
      {"written with an offset", "2026-01-15T00:10:00+05:30", true, true, true, true},
  };
  for (const auto& c : cases) {
    // One sale to a snapshot, so the invoice count is 1 or 0 and shows membership directly.
    const SalesSnapshot s = snapshotOf({{"INV", c.created_at}}, f.clock());
    const bool expected[] = {c.today, c.week, c.month, c.year};
    const Period periods[] = {Period::Today, Period::Week, Period::Month, Period::Year};
    // The two arrays run side by side and must keep the same order.
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(overview(s, periods[p], f.clock()).figures.invoices, expected[p] ? 1u : 0u)
          << c.what << " in " << periodKey(periods[p]);
    }
  }
}

// The set of bars and the period are separate things: the month draws 30 days up to today, though
// the period begins on the 1st. Days drawn from before the period stay at 0.
TEST(SalesReportPeriods, BarsOfEachPeriod) {
  Fixture f;
  f.setLocalNow(2026, 3, 5, 9, 0);  // Thursday the 5th
  const SalesSnapshot s = snapshotOf({{"A", localIso(2026, 3, 5, 8, 0), 40},
                                      {"B", localIso(2026, 3, 1, 12, 0), 100},
                                      {"C", localIso(2026, 2, 28, 12, 0), 70},   // before the month
                                      {"D", localIso(2026, 3, 6, 0, 0), 30},     // after today
                                      {"E", localIso(2025, 3, 2, 12, 0), 500}},  // last year
                                     f.clock());

  const Overview month = overview(s, Period::Month, f.clock());
  ASSERT_EQ(month.bars.size(), 30u);
  // Bars 0 to 24 are 4 to 28 February. Sale C of 70 falls on the last of them and still must not
  // raise it.
  for (size_t i = 0; i < 25; ++i) EXPECT_EQ(month.bars[i].value, 0) << "bar " << i;
  EXPECT_EQ(month.bars[24].label, "28");  // 28 February: shown, outside the period
  EXPECT_EQ(month.bars[25].label, "01");
  EXPECT_EQ(month.bars[25].value, 100);
  EXPECT_EQ(month.bars[29].label, "05");
  EXPECT_EQ(month.bars[29].value, 40);

  const Overview week = overview(s, Period::Week, f.clock());
  ASSERT_EQ(week.bars.size(), 7u);
  // The seven bars end with today, a Thursday, so they start with Friday 27 February. Saturday's
  // 70 counts here although the month leaves it out.
  EXPECT_EQ(week.bars[6].label, "Thu");
  EXPECT_EQ(week.bars[0].label, "Fri");
  EXPECT_EQ(week.bars[1].value, 70);  // Saturday 28 February
  EXPECT_EQ(week.bars[2].value, 100);

  const Overview today = overview(s, Period::Today, f.clock());
  ASSERT_EQ(today.bars.size(), 1u);
  EXPECT_EQ(today.bars[0].label, "Thu");
  EXPECT_EQ(today.bars[0].value, 40);

  // The year's bars count every sale of the year, even one after today.
  const Overview year = overview(s, Period::Year, f.clock());
  ASSERT_EQ(year.bars.size(), 12u);
  EXPECT_EQ(year.bars[0].label, "Jan");
  EXPECT_EQ(year.bars[1].value, 70);
  // March is 40 + 100 + 30, with sale D of tomorrow included; E, of March last year, is not. The
  // revenue below is 40 + 100 + 70 and leaves D out.
  EXPECT_EQ(year.bars[2].value, 170);
  EXPECT_EQ(year.figures.revenue, 210);  // D is in no period figure

  // Heights are shares of 80 pixels. One of 500 would be 0.16 pixels and is raised to 4 so that it
  // can be seen, while zero and negative values get none. The half of a half gives 40, not 80, as
  // a largest value under 1 is counted as 1.
  struct { double value, largest; int px; } heights[] = {
      {0, 500, 0}, {500, 500, 80}, {1, 500, 4}, {250, 500, 40}, {0.5, 0.5, 40}, {-3, 10, 0}};
  for (const auto& h : heights) EXPECT_EQ(barHeight(h.value, h.largest), h.px) << h.value << " of " << h.largest;
}

// Rows are joined by SKU after trimming, and by name when the SKU is blank. The Tea without a SKU
// is therefore a row apart from the Tea sold as BEV-1, although their names are equal.
TEST(SalesReportProducts, RowsKeyedByTrimmedSkuElseName) {
  Fixture f;
  const std::string now = localIso(2026, 1, 15, 9, 0);
  json::array first{line("Tea", "BEV-1", 10, 1), line("Masala Tea", " BEV-1 ", 12, 2), line("Cake", "", 50, 1),
                    line("Cake", "   ", 40, 1), line("Tea", "", 10, 0.5), line("Tea", "BEV-1", 10, 1)};
  const SalesSnapshot s = snapshotOf({{"A", now, 200, "Cash", "", "", first}}, f.clock());
  const ProductAnalysis a = productAnalysis(s, Period::Today, f.clock());
  struct Row {
    const char* key;
    const char* name;
    double qty, revenue;
    int txCount;
  } expected[] = {{"BEV-1", "Tea", 4, 44, 3}, {"Cake", "Cake", 2, 90, 2}, {"Tea", "Tea", 0.5, 5, 1}};
  ASSERT_EQ(a.rows.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(a.rows[i].key, expected[i].key);
    EXPECT_EQ(a.rows[i].name, expected[i].name);
    EXPECT_EQ(a.rows[i].qty, expected[i].qty) << expected[i].key;
    EXPECT_EQ(a.rows[i].revenue, expected[i].revenue) << expected[i].key;
    EXPECT_EQ(a.rows[i].txCount, expected[i].txCount) << expected[i].key;
  }
  EXPECT_EQ(a.units, 6.5);
  EXPECT_EQ(*a.topSeller, 0u);
  // The two leaders differ: BEV-1 sold the most units with 4, Cake brought the most money with 90.
  EXPECT_EQ(*a.topRevenue, 1u);
  EXPECT_EQ(sortedRows(a, ProductSort::Revenue), (std::vector<size_t>{1, 0, 2}));
  EXPECT_EQ(sortedRows(a, ProductSort::Qty), (std::vector<size_t>{0, 1, 2}));
}

// Rounding after each addition and rounding once give different cents, and the expected figures
// are those of the first. Both are written out so that a change of method shows.
TEST(SalesReportProducts, RevenueRoundedAfterEachAddition) {
  Fixture f;
  const std::string now = localIso(2026, 1, 15, 9, 0);
  struct Case {
    double price, quantity;
    int lines;
    double revenue;  // rounded after each addition
    double roundedSum;  // what rounding once at the end would give
  } cases[] = {{0.01, 0.4, 3, 0, 0.01}, {0.01, 0.6, 3, 0.03, 0.02}, {12.5, 2, 3, 75, 75}};
  for (const auto& c : cases) {
    json::array items;
    for (int i = 0; i < c.lines; ++i) items.push_back(line("Bolt", "B", c.price, c.quantity));
    const SalesSnapshot s = snapshotOf({{"A", now, 1, "Cash", "", "", items}}, f.clock());
    const ProductAnalysis a = productAnalysis(s, Period::Today, f.clock());
    ASSERT_EQ(a.rows.size(), 1u);
    EXPECT_EQ(a.rows[0].revenue, c.revenue) << c.price << " x " << c.quantity;
    // Checks the test's own contrast: the second column really is what one rounding at the end
    // would give.
    EXPECT_EQ(pos::roundMoney(c.price * c.quantity * c.lines), c.roundedSum);
  }
}

// The numbers as SKUs keep the products apart, so Apple and apple are two rows. By bytes, Apple
// would come before apple; here the lower case goes first, and É sorts as a form of e.
TEST(SalesReportProducts, NameOrderFollowsCollationNotBytes) {
  Fixture f;
  json::array items{line("banana", "1", 1, 1), line("Apple", "2", 1, 1), line("apple", "3", 1, 1),
                    line("Éclair", "4", 1, 1), line("10 Cola", "5", 1, 1), line("(Combo)", "6", 1, 1),
                    line("cherry", "7", 1, 1)};
  const SalesSnapshot s = snapshotOf({{"A", localIso(2026, 1, 15, 9, 0), 7, "Cash", "", "", items}}, f.clock());
  const ProductAnalysis a = productAnalysis(s, Period::Today, f.clock());
  std::vector<std::string> names;
  for (size_t r : sortedRows(a, ProductSort::Name)) names.push_back(a.rows[r].name);
  EXPECT_EQ(names, (std::vector<std::string>{"(Combo)", "10 Cola", "apple", "Apple", "banana", "cherry", "Éclair"}));
}

// Customers are grouped by trimmed name with case kept, so "Ravi " and " Ravi" join and "ravi"
// stands alone. Blank names share one walk-in group.
TEST(SalesReportLedger, GroupsWalkInSpentAndDue) {
  Fixture f;
  const std::string t = localIso(2025, 6, 1, 9, 0);  // outside every period: the ledger is all-time
  const SalesSnapshot s = snapshotOf({{"1", t, 100, "Cash", "Ravi ", "98450", {}, -20.0},
                                      {"2", t, 250, "Pay Later", " Ravi", "11111", {}, 250.0},
                                      {"3", t, 40, "UPI", "ravi", "", {}, 0.0},
                                      {"4", t, 30, "Cash", "", "98765", {}, std::nullopt},
                                      {"5", t, 20, "Cash", "   ", "", {}, 5.0},
                                      {"6", t, 10, "Cash", "", "", {}, 0.0}},
                                     f.clock());
  // Ravi owes 250 and not 230: the negative balance of the first sale is not set off against the
  // second. The name and phone come from the first sale of the group. A missing balance adds
  // nothing to what is due, so the walk-ins owe 5.
  const auto groups = customerGroups(s);
  struct Expected {
    const char* key;
    const char* name;
    const char* phone;
    size_t invoices;
    double spent, due;
  } expected[] = {{"Ravi", "Ravi ", "98450", 2, 350, 250},
                  {"__walkin__", "", "98765", 3, 60, 5},
                  {"ravi", "ravi", "", 1, 40, 0}};
  // Groups are listed with falling spending, 350, 60 and 40, so the walk-ins come before ravi
  // although ravi was met first.
  ASSERT_EQ(groups.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(groups[i].key, expected[i].key);
    EXPECT_EQ(groups[i].name, expected[i].name);
    EXPECT_EQ(groups[i].phone, expected[i].phone);
    EXPECT_EQ(groups[i].invoices.size(), expected[i].invoices);
    EXPECT_EQ(groups[i].spent, expected[i].spent);
    EXPECT_EQ(groups[i].due, expected[i].due);
  }
  const json::object view = ledgerView(s, "");
  // The internal key of the walk-ins is not shown; the view puts a readable name in its place.
  EXPECT_EQ(view.at("groups").as_array()[1].as_object().at("name"), "Walk-in");
  EXPECT_EQ(view.at("groups").as_array()[0].as_object().at("count"), "2 invoices");
  // A group matches by one of its invoices (here an invoice number).
  const json::object found = ledgerView(s, " 3 ");
  ASSERT_EQ(found.at("groups").as_array().size(), 1u);
  EXPECT_EQ(found.at("groups").as_array()[0].as_object().at("key"), "ravi");
  // The message repeats the term as typed, with its capital, though matching ignores case. With no
  // sales at all the text is a different one, even for an empty search.
  EXPECT_EQ(ledgerView(s, "Zed").at("empty"), "No customers match \u201CZed\u201D.");
  EXPECT_EQ(ledgerView(snapshotOf({}, f.clock()), "").at("empty"), "No transactions yet");
}

// A search filters the rows that are listed, while totals and charts go on describing the whole
// period.
TEST(SalesReportViews, SearchNarrowsListsNotFigures) {
  Fixture f;
  const std::string now = localIso(2026, 1, 15, 9, 0);
  const SalesSnapshot s = snapshotOf(
      {{"INV-2", now, 300, "UPI", "Asha", "", json::array{line("Tea", "ZX-9", 100, 3)}},
       {"INV-1", now, 200, "Cash", "Ravi", "", json::array{line("Cake", "", 100, 2)}}},
      f.clock());
  const json::object all = overviewView(s, Period::Today, "", f.clock());
  const json::object narrowed = overviewView(s, Period::Today, "  zx-9 ", f.clock());
  EXPECT_EQ(all.at("list").at("title"), "Recent Invoices");
  EXPECT_EQ(narrowed.at("list").at("title"), "Search Results (1)");
  // The term is the SKU of a line, in lower case and with blanks around it, so the invoice is
  // found by what was sold on it.
  ASSERT_EQ(narrowed.at("list").at("rows").as_array().size(), 1u);
  EXPECT_EQ(narrowed.at("list").at("rows").as_array()[0].at("invoice"), "INV-2");
  for (const char* figure : {"revenue", "invoicesText", "itemsText", "cards", "summary", "split", "bars"}) {
    EXPECT_EQ(all.at(figure), narrowed.at(figure)) << figure;
  }
  EXPECT_EQ(all.at("revenue"), "₹500.00");
  // The shares are of the 500 taken: 200 is 40% and 300 is 60%.
  EXPECT_EQ(all.at("split").at("cashText"), "Cash 40%");
  EXPECT_EQ(all.at("split").at("upiText"), "UPI 60%");
  EXPECT_EQ(overviewView(s, Period::Today, "nobody", f.clock()).at("list").at("empty"),
            "No invoices match \u201Cnobody\u201D.");

  const json::object products = productsView(s, Period::Today, ProductSort::Name, "ZX", f.clock());
  ASSERT_EQ(products.at("breakdown").at("rows").as_array().size(), 1u);
  // Sorted by name, Tea comes after Cake, yet it has position 1: positions are counted among the
  // rows left by the search. The product count and the footer below still cover both products.
  EXPECT_EQ(products.at("breakdown").at("rows").as_array()[0].at("position"), 1);
  EXPECT_EQ(products.at("breakdown").at("sub"), "2 products \u00B7 sort by");
  EXPECT_EQ(products.at("breakdown").at("footer").at("revenue"), "₹500.00");
  EXPECT_EQ(products.at("cards"), productsView(s, Period::Today, ProductSort::Name, "", f.clock()).at("cards"));
}

TEST(SalesReportViews, CardsSplitAndFooterRules) {
  Fixture f;
  const std::string now = localIso(2026, 1, 15, 9, 0);
  // Only Pay Later: revenue without a payment split; one product row: no footer.
  const SalesSnapshot later = snapshotOf({{"A", now, 90, "Pay Later", "", "", json::array{line("Tea", "", 45, 2)}}},
                                         f.clock());
  const json::object o = overviewView(later, Period::Today, "", f.clock());
  EXPECT_EQ(o.at("revenue"), "₹90.00");
  // The split is of cash and UPI. With neither there is nothing to divide, so it is null rather
  // than two zero shares.
  EXPECT_TRUE(o.at("split").is_null());
  EXPECT_EQ(o.at("invoicesText"), "1 invoice");
  EXPECT_EQ(o.at("cards").as_array()[2].at("value"), "₹0.00");
  const json::object p = productsView(later, Period::Today, ProductSort::Revenue, "", f.clock());
  // A total under a single row would repeat that row, so the view has no footer then.
  EXPECT_TRUE(p.at("breakdown").at("footer").is_null());
  EXPECT_EQ(p.at("topBars").at("sub"), "Top 1 products \u00B7 today");
  EXPECT_EQ(p.at("cards").as_array()[2].at("value"), "📦 Tea");
  EXPECT_EQ(p.at("cards").as_array()[2].at("sub"), "2 units sold");
  EXPECT_EQ(p.at("cards").as_array()[1].at("sub"), "across 1 invoice");

  const json::object none = overviewView(later, Period::Week, "", f.clock());
  EXPECT_EQ(productsView(snapshotOf({}, f.clock()), Period::Week, ProductSort::Revenue, "", f.clock()).at("hasRows"),
            false);
  EXPECT_EQ(none.at("hasInvoices"), true);  // today lies in the week
}

TEST(SalesReportTexts, FixedDecimalsRoundTiesAwayFromZero) {
  struct { double value; int decimals; const char* text; } cases[] = {
      {0.125, 2, "0.13"}, {0.25, 1, "0.3"}, {1.005, 2, "1.00"}, {2.5, 0, "3"}, {-0.125, 2, "-0.13"},
      {-0.001, 2, "0.00"}, {1234.5, 2, "1234.50"}};
  for (const auto& c : cases) EXPECT_EQ(fixed(c.value, c.decimals), c.text) << c.value;
  // Whole quantities are written without decimals; others are rounded to the given number of
  // places.
  EXPECT_EQ(quantityText(3, 1), "3");
  EXPECT_EQ(quantityText(2.25, 1), "2.3");
  EXPECT_EQ(counted(2.5, "item"), "2.5 items");
}

// ---- exports ----

std::vector<std::string> texts(const json::object& pdf) {
  // Flattens the drawing operations into the texts in their order, with a mark for each page
  // break, so a test can ask what stands before and after a break. Lines, boxes and positions are
  // left out.
  std::vector<std::string> out;
  for (const auto& op : pdf.at("ops").as_array()) {
    if (op.at("op") == "text") out.emplace_back(op.at("text").as_string());
    if (op.at("op") == "page") out.emplace_back("<page>");
  }
  return out;
}

// Forty invoices of four lines with tax are enough to put page breaks at several places within an
// invoice.
TEST(SalesReportExports, BillingPdfBreaksPagesWithinLinesAndNeverBeforeTax) {
  Fixture f;
  const std::string now = localIso(2026, 1, 15, 9, 5);
  std::vector<SaleSpec> specs;
  for (int i = 0; i < 40; ++i) {
    json::array items;
    // The first item has no SKU and the others have one, so both forms of the item text occur.
    for (int k = 0; k < 4; ++k) items.push_back(line("Item " + std::to_string(k), k ? "S" : "", 10, 1.5));
    specs.push_back({"INV-" + std::to_string(i), now, 60, "Cash", i % 2 ? "राम" : "", "", items});
  }
  json::array list;
  for (auto& s : specs) {
    // SaleSpec has no tax members, so they are set in the JSON after it is made.
    json::object o = stored(s);
    o["tax_enabled"] = true;
    o["tax_rate"] = 5;
    o["tax_amount"] = 3;
    list.push_back(o);
  }
  const SalesSnapshot s = SalesSnapshot::from(std::make_shared<const json::value>(std::move(list)), "₹", f.clock());
  const json::object pdf = billingReportPdf(s, Period::Today, "15/1/2026, 10:30:00\u202Fam", f.clock()).model();
  const auto t = texts(pdf);
  EXPECT_EQ(t[0], "Billing Report");
  // The narrow no-break space in the given time comes out as a plain one.
  EXPECT_EQ(t[1], "Period: Today  |  Generated: 15/1/2026, 10:30:00 am");
  EXPECT_EQ(t[5], "Revenue");
  EXPECT_EQ(t[6], "Rs.2400.00");  // Revenue, "Rs." straight before the number
  // Every tax line directly follows a line (or a page break inside the lines), never a
  // break of its own; lines of one invoice may continue on the next page.
  bool sawBreakInsideLines = false;
  // Starts at 1 and stops before the last text, because the checks look at both neighbours.
  for (size_t i = 1; i + 1 < t.size(); ++i) {
    if (t[i] == "  Tax (5%)") {
      EXPECT_NE(t[i - 1], "<page>");
    }
    if (t[i] == "<page>" && t[i + 1].rfind("  Item", 0) == 0) sawBreakInsideLines = true;
  }
  // Makes sure that the check above was really put to use: without a break inside the lines of an
  // invoice the test would prove nothing.
  EXPECT_TRUE(sawBreakInsideLines);
  EXPECT_NE(std::find(t.begin(), t.end(), "  Item 1 [S]"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "Qty: 1.50  @Rs.10.00"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "Rs.15.00"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "???"), t.end());  // a Devanagari name is made safe
}

TEST(SalesReportExports, WorkbooksCarryPlainNumbersAndFileNames) {
  Fixture f;
  // Set so that the local date and the UTC date differ, which shows which of the two a file name
  // takes.
  f.setLocalNow(2026, 1, 15, 2, 0);  // 02:00 in India is still the 14th in UTC
  const std::string now = localIso(2026, 1, 15, 1, 0);
  const SalesSnapshot s = snapshotOf(
      {{"INV-2", now, 35.5, "UPI", "Asha", "98", json::array{line("Tea", "T", 2.5, 0.125)}, 12.0},
       {"INV-1", now, 20, "Cash", "", "", json::array{line("Cake", "", 20, 1)}, std::nullopt}},
      f.clock());
  const auto name = [&](ReportFile file, FileFormat format) {
    return exportFileName({file, format, Period::Month, ""}, f.clock());
  };
  EXPECT_EQ(name(ReportFile::Billing, FileFormat::Pdf), "billing-report-month.pdf");
  EXPECT_EQ(name(ReportFile::Products, FileFormat::Xlsx), "product-report-month.xlsx");
  // The ledger covers all sales, so its name carries a date and not the period that was asked for.
  // The date is the UTC one, the 14th.
  EXPECT_EQ(name(ReportFile::Ledger, FileFormat::Pdf), "customer-ledger-2026-01-14.pdf");

  const json::array billing = billingReportWorkbook(s, Period::Today, f.clock());
  ASSERT_EQ(billing.size(), 3u);
  EXPECT_EQ(billing[0].at("rows").as_array()[4], (json::array{"Revenue", 55.5}));
  EXPECT_EQ(billing[1].at("rows").as_array()[1],
            (json::array{"INV-2", "15/01/2026 01:00", "Asha", "98", 1, 35.5, 0, 35.5, "UPI"}));
  EXPECT_EQ(billing[2].at("name"), "Line Items");
  // The amount is 2.5 × 0.125 = 0.3125. Cells carry numbers rather than texts with a currency
  // sign, so the rounding is done before they are written.
  EXPECT_EQ(billing[2].at("rows").as_array()[1].as_array()[6], 0.31);  // 0.3125 rounded to 2 decimals

  const json::array products = productReportWorkbook(s, Period::Today, f.clock());
  const auto& rows = products[1].at("rows").as_array();
  // The share is taken of the 55.5 of invoice totals, not of the sum of the lines: 20 / 55.5 is
  // 36.04%. For Tea, 0.31 / 55.5 is 0.56%, and its average price is the rounded revenue over the
  // quantity, 0.31 / 0.125 = 2.48.
  EXPECT_EQ(rows[1], (json::array{"Cake", "", 1, 20, 20, 36.04, 1}));
  EXPECT_EQ(rows[2], (json::array{"Tea", "T", 0.125, 0.31, 2.48, 0.56, 1}));
  EXPECT_EQ(rows.back(), (json::array{"TOTAL", "", 1.125, 55.5, "", 100, ""}));
  EXPECT_EQ(products[2].at("rows").as_array()[2].as_array()[7], "");

  // Takes neither period nor clock, as the ledger is of all sales and their local times are
  // already in the snapshot.
  const json::array ledger = customerLedgerWorkbook(s);
  EXPECT_EQ(ledger[0].at("rows").as_array()[3],
            (json::array{"Asha", "98", "", 1, 35.5, 12, "15/01/2026 01:00"}));
  EXPECT_EQ(ledger[0].at("rows").as_array()[4].as_array()[0], "Walk-in");
  // The invoice sheet keeps a missing balance as an empty cell, so it can be told from a balance
  // of 0.
  EXPECT_TRUE(ledger[1].at("rows").as_array()[2].as_array()[9].is_null());  // no stored balance

  const auto ledgerText = texts(customerLedgerPdf(s, "now").model());
  EXPECT_EQ(ledgerText[1], "2 customers  \u00B7  Generated: now");
  EXPECT_NE(std::find(ledgerText.begin(), ledgerText.end(), "Invoices: 1    Total: Rs.35.50    Due: Rs.12.00"),
            ledgerText.end());
}

}  // namespace
}  // namespace qv::admin::reports
