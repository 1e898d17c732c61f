// Posting one sale into a book that already holds the vouchers of 1,000 and 10,000 sales, on
// the in-memory storage with real OpenSSL encryption (the cost checkout pays per sale).
#include <benchmark/benchmark.h>

#include "core/accounting/book_fixture.h"
#include "core/accounting/posting.h"
#include "core/pos/records.h"

namespace qv::accounting {
namespace {

pos::PosTransaction sampleSale(int n) {
  pos::PosTransaction t;
  t.id = "00000000-0000-4000-8000-" + std::to_string(100000000000 + n);
  t.invoice_number = "20260115-INV-" + std::to_string(n);
  t.date = "15/01/2026";
  t.created_at = "2026-01-15T05:00:00.000Z";
  t.payment_mode = n % 2 ? "Cash" : "UPI";
  t.customer.name = "Customer " + std::to_string(n);
  for (int i = 0; i < 10; ++i) {
    pos::SaleLine line;
    line.kind = i % 3 ? "product" : "service";
    line.price = 10 + i;
    line.quantity = 1 + i % 2;
    if (i % 3) line.cost_at_sale = 6 + i;
    t.subtotal += line.price * line.quantity;
    t.items.push_back(line);
  }
  t.total = t.received = t.subtotal;
  return t;
}

void BM_PostSale(benchmark::State& state) {
  testing::Book book;
  book.store.seedDefaultsIfNeeded();
  // The vouchers of the earlier sales, shaped as posting makes them: a sales voucher and a
  // cost-of-goods journal each.
  std::vector<Voucher> earlier;
  for (int n = 0; n < state.range(0); ++n) {
    const auto sale = sampleSale(n);
    Voucher sales;
    sales.id = sale.id;
    sales.type = "sales";
    sales.number = "POS-" + sale.invoice_number;
    sales.date = "2026-01-15";
    sales.narration = "POS " + sale.invoice_number + " — " + sale.customer.name;
    sales.entries = {testing::debit("led-cash", sale.total), testing::credit("led-sales", 120),
                     testing::credit("led-service-income", sale.total - 120)};
    sales.party_ledger_id = "led-cash";
    sales.source = SOURCE_POS;
    sales.source_ref = sale.id;
    sales.created_at = sale.created_at;
    Voucher cogs = sales;
    cogs.type = "journal";
    cogs.number += "-COGS";
    cogs.entries = {testing::debit("led-cogs", 80), testing::credit("led-stock", 80)};
    cogs.party_ledger_id.reset();
    cogs.source_ref = sale.id + ":cogs";
    earlier.push_back(std::move(cogs));
    earlier.push_back(std::move(sales));
  }
  if (!book.store.saveVouchers(earlier)) state.SkipWithError("could not store the book");
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    if (!postPOSTransaction(book.store, sampleSale(n++)).ok) state.SkipWithError("not stored");
  }
  state.counters["vouchers"] = static_cast<double>(book.store.getVouchers().size());
}
BENCHMARK(BM_PostSale)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
}  // namespace qv::accounting

BENCHMARK_MAIN();
