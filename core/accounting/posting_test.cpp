#include "core/accounting/posting.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/accounting/book_fixture.h"
#include "core/pos/records.h"

namespace qv::accounting {
namespace {

using testing::Book;
using testing::credit;
using testing::debit;

TEST(ValidateEntries, RefusesInTheStatedOrder) {
  struct Case {
    const char* name;
    std::vector<VoucherEntry> entries;
    const char* reason;  // empty: accepted
  } cases[] = {
      {"none", {}, "A voucher needs at least two entries."},
      {"one", {debit("led-cash", 5)}, "A voucher needs at least two entries."},
      {"unbalanced",
       {debit("led-cash", 100), credit("led-sales", 90)},
       "Debit (100.00) ≠ Credit (90.00)"},
      {"unbalanced before empty ledger",
       {debit("", 100), credit("led-sales", 90)},
       "Debit (100.00) ≠ Credit (90.00)"},
      {"both zero", {debit("led-cash", 0), credit("led-sales", 0)},
       "Amounts must be greater than zero."},
      {"no ledger", {debit("", 10), credit("led-sales", 10)}, "Every entry needs a ledger."},
      {"less than half a cent apart", {debit("a", 10.004), credit("b", 10)}, ""},
      {"more than half a cent", {debit("a", 10.006), credit("b", 10)},
       "Debit (10.01) ≠ Credit (10.00)"},
      {"split credits", {debit("a", 0.3), credit("b", 0.1), credit("c", 0.2)}, ""},
  };
  for (const auto& c : cases) {
    const Result result = validateEntries(c.entries);
    EXPECT_EQ(result.ok, c.reason[0] == '\0') << c.name;
    EXPECT_EQ(result.reason, c.reason) << c.name;
  }
}

pos::SaleLine line(std::string kind, double price, double quantity,
                   std::optional<double> cost = std::nullopt) {
  pos::SaleLine item;
  item.kind = std::move(kind);
  item.price = price;
  item.quantity = quantity;
  item.cost_at_sale = cost;
  return item;
}

pos::PosTransaction sale(std::string mode, double total, double received,
                         std::vector<pos::SaleLine> items) {
  pos::PosTransaction t;
  t.id = "tx-1";
  t.invoice_number = "20260115-INV-0001";
  t.date = "15/01/2026";
  t.created_at = "2026-01-15T05:00:00.000Z";
  t.payment_mode = std::move(mode);
  t.pay_later = t.payment_mode == "Pay Later";
  t.subtotal = total;
  t.total = total;
  t.received = received;
  t.items = std::move(items);
  return t;
}

// "D led-cash 450.00 | C led-sales 450.00", in entry order.
std::string entriesText(const Voucher& voucher) {
  std::ostringstream out;
  for (const auto& entry : voucher.entries) {
    char amount[32];
    std::snprintf(amount, sizeof amount, "%.2f", entry.amount);
    if (out.tellp() > 0) out << " | ";
    out << (entry.type == DEBIT ? "D " : "C ") << entry.ledger_id << ' ' << amount;
  }
  return out.str();
}

const Voucher* findByRef(const std::vector<Voucher>& vouchers, const std::string& ref) {
  for (const auto& voucher : vouchers) {
    if (voucher.source_ref == ref) return &voucher;
  }
  return nullptr;
}

TEST(PostSale, TheSalesVoucherFollowsThePostingTable) {
  struct Case {
    const char* name;
    pos::PosTransaction transaction;
    const char* entries;  // empty: no sales voucher
    const char* party;
  };
  auto goodsAndServices = sale("Cash", 360, 360, {line("product", 100, 3), line("service", 100, 1)});
  auto taxed = sale("UPI", 236, 236, {line("product", 200, 1)});
  taxed.subtotal = 200;
  taxed.tax_enabled = true;
  taxed.tax_amount = 36;
  auto taxZero = sale("Cash", 100, 100, {line("product", 100, 1)});
  taxZero.tax_enabled = true;
  auto taxOff = taxed;
  taxOff.tax_enabled = false;
  taxOff.total = taxOff.received = 200;
  auto thirds = sale("Cash", 100, 100, {line("product", 1, 1), line("service", 1, 2)});

  const Case cases[] = {
      {"cash with change handed back", sale("Cash", 450, 500, {line("product", 450, 1)}),
       "D led-cash 450.00 | C led-sales 450.00", "led-cash"},
      {"upi in part", sale("UPI", 500, 200, {line("product", 250, 2)}),
       "D led-upi-bank 200.00 | D led-debtors-default 300.00 | C led-sales 500.00",
       "led-debtors-default"},
      {"cash in part", sale("Cash", 500, 499.999, {line("product", 500, 1)}),
       "D led-cash 500.00 | C led-sales 500.00", "led-cash"},
      {"pay later", sale("Pay Later", 80, 0, {line("product", 80, 1)}),
       "D led-debtors-default 80.00 | C led-sales 80.00", "led-debtors-default"},
      {"goods and services split by list price", goodsAndServices,
       "D led-cash 360.00 | C led-sales 270.00 | C led-service-income 90.00", "led-cash"},
      {"services only", sale("Cash", 90, 90, {line("service", 50, 2)}),
       "D led-cash 90.00 | C led-service-income 90.00", "led-cash"},
      {"split to the cent", thirds,
       "D led-cash 100.00 | C led-sales 33.33 | C led-service-income 66.67", "led-cash"},
      {"no items counts as goods", sale("UPI", 10, 10, {}),
       "D led-upi-bank 10.00 | C led-sales 10.00", "led-upi-bank"},
      {"tax", taxed, "D led-upi-bank 236.00 | C led-sales 200.00 | C led-gst-output 36.00",
       "led-upi-bank"},
      {"tax enabled with zero tax", taxZero, "D led-cash 100.00 | C led-sales 100.00",
       "led-cash"},
      {"tax amount while tax is off", taxOff, "D led-upi-bank 200.00 | C led-sales 200.00",
       "led-upi-bank"},
      {"total zero", sale("Cash", 0, 0, {line("product", 0, 1)}), "", ""},
  };
  for (const auto& c : cases) {
    Book book;
    book.store.seedDefaultsIfNeeded();
    EXPECT_TRUE(postPOSTransaction(book.store, c.transaction).ok) << c.name;
    const auto vouchers = book.store.getVouchers();
    const Voucher* voucher = findByRef(vouchers, "tx-1");
    if (c.entries[0] == '\0') {
      EXPECT_EQ(voucher, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(voucher, nullptr) << c.name;
    EXPECT_EQ(entriesText(*voucher), c.entries) << c.name;
    EXPECT_EQ(voucher->party_ledger_id, c.party) << c.name;
    EXPECT_EQ(voucher->type, "sales");
    EXPECT_EQ(voucher->number, "POS-20260115-INV-0001");
    EXPECT_EQ(voucher->source, "pos");
    EXPECT_EQ(voucher->date, "2026-01-15");
  }
}

TEST(PostSale, NarrationNamesTheCustomerOnlyWhenThereIsOne) {
  Book book;
  auto named = sale("Cash", 10, 10, {line("product", 10, 1)});
  named.customer.name = "Asha Rao";
  postPOSTransaction(book.store, named);
  EXPECT_EQ(book.store.getVouchers().at(0).narration, "POS 20260115-INV-0001 — Asha Rao");
  named.customer.name = "";
  postPOSTransaction(book.store, named);
  EXPECT_EQ(book.store.getVouchers().at(0).narration, "POS 20260115-INV-0001");
}

TEST(PostSale, CostOfGoodsComesFromTrackedCostsOnly) {
  Book book;
  auto t = sale("Cash", 0, 0,
                {line("product", 0, 2, 12.5), line("product", 30, 1, 0), line("product", 20, 1),
                 line("service", 40, 1), line("product", 9, 0.5, 3.333)});
  postPOSTransaction(book.store, t);
  const auto vouchers = book.store.getVouchers();
  ASSERT_EQ(vouchers.size(), 1u) << "a zero total posts no sales voucher, the cost journal stands";
  const Voucher& cogs = vouchers[0];
  EXPECT_EQ(cogs.type, "journal");
  EXPECT_EQ(cogs.number, "POS-20260115-INV-0001-COGS");
  EXPECT_EQ(cogs.narration, "Cost of goods sold for POS 20260115-INV-0001");
  EXPECT_EQ(cogs.source_ref, "tx-1:cogs");
  EXPECT_FALSE(cogs.party_ledger_id.has_value());
  EXPECT_EQ(entriesText(cogs), "D led-cogs 26.67 | C led-stock 26.67");

  Book untracked;
  postPOSTransaction(untracked.store, sale("Cash", 70, 70, {line("product", 30, 1, 0),
                                                            line("service", 40, 1)}));
  EXPECT_EQ(untracked.store.getVouchers().size(), 1u) << "no cost, no journal";
}

TEST(PostSale, PostingAgainReplacesTheVouchersAndConsumesNewSerials) {
  Book book;
  book.store.seedDefaultsIfNeeded();
  auto t = sale("Cash", 300, 300, {line("product", 150, 2, 100)});
  Voucher manual;
  manual.type = "journal";
  manual.entries = {debit("led-cash", 1), credit("led-capital", 1)};
  book.store.addVoucher(manual);

  postPOSTransaction(book.store, t);
  t.items[0].quantity = 3;  // the sale is edited
  t.subtotal = t.total = t.received = 450;
  postPOSTransaction(book.store, t);

  const auto vouchers = book.store.getVouchers();
  ASSERT_EQ(vouchers.size(), 3u);
  EXPECT_EQ(entriesText(*findByRef(vouchers, "tx-1")), "D led-cash 450.00 | C led-sales 450.00");
  EXPECT_EQ(entriesText(*findByRef(vouchers, "tx-1:cogs")),
            "D led-cogs 300.00 | C led-stock 300.00");
  EXPECT_EQ(vouchers.back().source, "manual") << "other vouchers are untouched";
  const auto serials = book.store.getAccountingSettings().last_serials;
  EXPECT_EQ(serials.get("sales"), 2);
  EXPECT_EQ(serials.get("journal"), 3);
}

TEST(PostSale, VouchersCarryTheSalesOwnLocalDate) {
  // Recorded at 01:00 on 16 January in UTC+05:30, which is still 15 January in UTC.
  struct Case {
    const char* date;
    const char* createdAt;
    const char* voucherDate;
  } cases[] = {
      {"16/01/2026", "2026-01-15T19:30:00.000Z", "2026-01-16"},
      {"2026-02-01", "2026-01-31T20:00:00.000Z", "2026-02-01"},
      {"", "2026-01-15T19:30:00.000Z", "2026-01-15"},
      {"1/2/2026", "2026-02-01T10:00:00.000Z", "2026-02-01"},
  };
  for (const auto& c : cases) {
    Book book;
    auto t = sale("Cash", 10, 10, {line("product", 10, 1, 4)});
    t.date = c.date;
    t.created_at = c.createdAt;
    postPOSTransaction(book.store, t);
    for (const auto& voucher : book.store.getVouchers()) {
      EXPECT_EQ(voucher.date, c.voucherDate) << c.date;
    }
  }
}

TEST(PostSale, AFullStorageIsReportedWhileTheBookStaysAsItWas) {
  Book book;
  book.store.seedDefaultsIfNeeded();
  auto t = sale("Cash", 10, 10, {line("product", 10, 1, 4)});
  ASSERT_TRUE(postPOSTransaction(book.store, t).ok);
  book.env.local.failWrite(1, platform::SetStatus::QuotaExceeded, "QuotaExceededError");
  t.total = t.subtotal = t.received = 12;
  const Result result = postPOSTransaction(book.store, t);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.reason, POSTING_NOT_STORED);
  const auto vouchers = book.store.getVouchers();
  ASSERT_EQ(vouchers.size(), 2u) << "the earlier posting stays";
  EXPECT_EQ(entriesText(*findByRef(vouchers, "tx-1")), "D led-cash 10.00 | C led-sales 10.00");
  EXPECT_EQ(book.store.getAccountingSettings().last_serials.get("sales"), 1);
}

TEST(OpeningStock, PostsStockAgainstCapitalOnTheLocalDate) {
  Book book;
  book.at(2026, 1, 15, 19, 30);  // 01:00 on the 16th locally
  book.store.seedDefaultsIfNeeded();
  const OpeningStock args{"3f2b9c4e-1111-4aaa-8bbb-0123456789ab", "Mug", 2.5, 40, std::nullopt};
  EXPECT_TRUE(postOpeningStock(book.store, args).ok);
  EXPECT_TRUE(postOpeningStock(book.store, args).ok) << "posting again replaces";

  const auto vouchers = book.store.getVouchers();
  ASSERT_EQ(vouchers.size(), 1u);
  const Voucher& v = vouchers[0];
  EXPECT_EQ(entriesText(v), "D led-stock 100.00 | C led-capital 100.00");
  EXPECT_EQ(v.type, "journal");
  EXPECT_EQ(v.number, "OPEN-3f2b9c4e");
  EXPECT_EQ(v.date, "2026-01-16");
  EXPECT_EQ(v.narration, "Opening stock — Mug (2.5 × 40.00)");
  EXPECT_EQ(v.source, "pos");
  EXPECT_EQ(v.source_ref, "opening:3f2b9c4e-1111-4aaa-8bbb-0123456789ab");
  EXPECT_EQ(book.store.getAccountingSettings().last_serials.get("journal"), 2);
}

TEST(OpeningStock, NarrationAndGuards) {
  struct Case {
    double qty, cost;
    std::optional<std::string> date;
    const char* narration;  // empty: nothing posted
    const char* voucherDate;
  } cases[] = {
      {12, 12, "2025-04-01", "Opening stock — Mug (12 × 12.00)", "2025-04-01"},
      {0.125, 3.999, std::nullopt, "Opening stock — Mug (0.125 × 4.00)", "2026-01-15"},
      {0, 10, std::nullopt, "", ""},
      {5, 0, std::nullopt, "", ""},
      {-1, 10, std::nullopt, "", ""},
  };
  for (const auto& c : cases) {
    Book book;
    EXPECT_TRUE(postOpeningStock(book.store, {"p1", "Mug", c.qty, c.cost, c.date}).ok);
    const auto vouchers = book.store.getVouchers();
    if (c.narration[0] == '\0') {
      EXPECT_TRUE(vouchers.empty()) << c.qty << " × " << c.cost;
      continue;
    }
    ASSERT_EQ(vouchers.size(), 1u);
    EXPECT_EQ(vouchers[0].narration, c.narration);
    EXPECT_EQ(vouchers[0].date, c.voucherDate);
    EXPECT_EQ(vouchers[0].number, "OPEN-p1");
  }
}

}  // namespace
}  // namespace qv::accounting
