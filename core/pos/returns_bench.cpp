// Return and day-close timings on the in-memory storage with real OpenSSL encryption:
// recordReturn of one unit (note, counter, stock and two vouchers in one batch) with 1,000 and
// 10,000 two-line sales and their vouchers stored, and the X view of a day over the same stores.
#include <benchmark/benchmark.h>

#include <string>

#include "core/platform/test_services.h"
#include "core/pos/day_close.h"
#include "core/pos/returns.h"

namespace qv::pos {
namespace {

namespace json = boost::json;

SaleLine productLine(int i, double quantity) {
  SaleLine line;
  line.id = "product-" + std::to_string(i);
  line.name = "Product " + std::to_string(i);
  line.price = 10 + i * 1.25;
  line.track_stock = true;
  line.cost_price = 5;
  line.current_qty = 1e9;
  line.quantity = quantity;
  line.kind = "product";
  line.cost_at_sale = 5;
  return line;
}

struct Shop {
  platform::TestServices env;
  storage::RecordStore records{env.services()};
  PosStore store{records};
  accounting::AccountingStore book{records};
  Returns returns{store, book};
  DayClose days{store, book};
  std::string newest;

  explicit Shop(int sales) {
    json::array products;
    for (int i = 0; i < 10; ++i) products.push_back(toJson(static_cast<const Product&>(productLine(i, 0))));
    store.saveProducts(std::move(products));
    (void)book.seedDefaultsIfNeeded();
    json::array transactions;
    std::vector<accounting::Voucher> vouchers;
    for (int n = 0; n < sales; ++n) {
      PosTransaction sale;
      sale.id = store.newId();
      sale.created_at = "2026-01-15T04:00:00.000Z";
      sale.invoice_number = "20260115-INV-" + std::to_string(n + 1);
      sale.date = "15/01/2026";
      sale.items = {productLine(n % 10, 1e6), productLine((n + 3) % 10, 1)};
      sale.subtotal = sale.total = sale.received = 100;
      transactions.insert(transactions.begin(), toJson(sale));
      accounting::Voucher v;
      v.id = store.newId();
      v.type = "sales";
      v.number = "POS-" + sale.invoice_number;
      v.date = "2026-01-15";
      v.entries = {{"led-cash", 100, "debit", {}}, {"led-sales", 100, "credit", {}}};
      v.source = "pos";
      v.source_ref = sale.id;
      vouchers.push_back(std::move(v));
      newest = sale.id;
    }
    (void)records.writeJson(keys::kTransactions, std::move(transactions));
    (void)book.saveVouchers(vouchers);
  }
};

void BM_RecordReturn(benchmark::State& state) {
  Shop shop(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const ReturnResult r = shop.returns.recordReturn({shop.newest, {{0, 1}}, "Cash", ""});
    if (!r.ok) state.SkipWithError(r.reason.c_str());
  }
}
BENCHMARK(BM_RecordReturn)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DayReport(benchmark::State& state) {
  Shop shop(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(shop.days.report("500"));
}
BENCHMARK(BM_DayReport)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv::pos

BENCHMARK_MAIN();
