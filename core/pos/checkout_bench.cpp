// Checkout and bill timings. completeSale of a 10-line cart with 1,000 and 10,000 two-line
// sales (and their vouchers) already stored, on the in-memory storage with real OpenSSL
// encryption; computeBill of a 100-line cart. Prints the medians and how checkout grows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "core/pos/bench_shop.h"
#include "core/pos/bill.h"
#include "core/pos/checkout.h"

namespace qv::pos {
namespace {

using bench::productLine;

// The benchmark shop, with its checkout.
struct Shop : bench::Shop {
  Checkout checkout{store, book};

  explicit Shop(int sales, bool listRows = false) : bench::Shop(sales, 2, listRows) {}

  CartState cart() {
    CartState c = checkout.emptyCart();
    for (int i = 0; i < 10; ++i) c.lines.push_back(productLine(i, 1 + i % 3));
    c.customer.name = "Ravi";
    c.customer.phone = "9876543210";
    c.receivedText = "2000";
    return c;
  }
};

// range(1): the growing lists kept as rows (one encrypted row per element), as the desktop
// engine can, instead of one value each.
void BM_CompleteSale(benchmark::State& state) {
  Shop shop(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    const CartState cart = shop.cart();
    state.ResumeTiming();
    const CheckoutOutcome out = shop.checkout.completeSale(cart);
    if (out.event != CheckoutEvent::SaleRecorded) state.SkipWithError("checkout did not record");
  }
  state.counters["stored_chars"] =
      static_cast<double>(shop.env.local.usedCharacters());
}
BENCHMARK(BM_CompleteSale)
    ->ArgNames({"sales", "rows"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_ComputeBill(benchmark::State& state) {
  std::vector<SaleLine> lines;
  for (int i = 0; i < 100; ++i) {
    SaleLine line = productLine(i, 1 + i % 4);
    if (i % 7 == 0) line.tax_rate = 5;
    lines.push_back(line);
  }
  TaxSettings tax;
  tax.enabled = true;
  for (auto _ : state) {
    benchmark::DoNotOptimize(computeBill(lines, &tax, "10", "pct"));
  }
}
BENCHMARK(BM_ComputeBill)->Unit(benchmark::kMicrosecond);

// Prints the console table, then the medians against their targets and the growth.
class TargetReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      medians_[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto find = [this](const std::string& prefix) {
      for (const auto& [name, value] : medians_) {
        if (name.rfind(prefix, 0) == 0) return value;
      }
      return Times{-1, -1};
    };
    const Times small = find("BM_CompleteSale/sales:1000/rows:0/");
    const Times large = find("BM_CompleteSale/sales:10000/rows:0/");
    const Times rowsSmall = find("BM_CompleteSale/sales:1000/rows:1/");
    const Times rowsLarge = find("BM_CompleteSale/sales:10000/rows:1/");
    const Times rowsHuge = find("BM_CompleteSale/sales:100000/rows:1/");
    const Times bill = find("BM_ComputeBill");
    const auto verdict = [](double value, double target) {
      return value < 0 ? "not run" : value < target ? "met" : "MISSED";
    };
    // CPU time is shown beside wall time: on a busy machine the wall time mostly measures waiting.
    std::printf("\ncompleteSale, 10-line cart, median: %.1f ms (CPU %.1f ms) with 1,000 sales, %.1f ms "
                "(CPU %.1f ms) with 10,000 (x%.1f for 10x the sales; target < 100 ms: %s)\n",
                small.real, small.cpu, large.real, large.cpu, small.real > 0 ? large.real / small.real : 0.0,
                verdict(large.real, 100));
    std::printf("completeSale with the lists kept as rows: %.1f ms (CPU %.1f ms) with 1,000 sales, "
                "%.1f ms (CPU %.1f ms) with 10,000, %.1f ms (CPU %.1f ms) with 100,000 (x%.1f for "
                "100x the sales)\n",
                rowsSmall.real, rowsSmall.cpu, rowsLarge.real, rowsLarge.cpu, rowsHuge.real,
                rowsHuge.cpu, rowsSmall.real > 0 ? rowsHuge.real / rowsSmall.real : 0.0);
    std::printf("computeBill, 100 lines: %.2f us (CPU %.2f us; target < 20 us: %s)\n", bill.real,
                bill.cpu, verdict(bill.real, 20));
  }

 private:
  struct Times {
    double real;
    double cpu;
  };
  std::map<std::string, Times> medians_;
};

}  // namespace
}  // namespace qv::pos

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qv::pos::TargetReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
