// Return and day-close timings on the in-memory storage with real OpenSSL encryption:
// recordReturn of one unit (note, counter, stock and two vouchers in one batch) with 1,000 and
// 10,000 two-line sales and their vouchers stored, and the X view of a day over the same stores.
#include <benchmark/benchmark.h>

#include <string>

#include "core/pos/bench_shop.h"
#include "core/pos/day_close.h"
#include "core/pos/returns.h"

namespace qv::pos {
namespace {

// The benchmark shop with a million units on each sale's first line, so every run can take
// one back.
struct Shop : bench::Shop {
  Returns returns{store, book};
  DayClose days{store, book};

  explicit Shop(int sales) : bench::Shop(sales, 1e6) {}
};

void BM_RecordReturn(benchmark::State& state) {
  Shop shop(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const ReturnResult r = shop.returns.recordReturn({shop.newestSale, {{0, 1}}, "Cash", ""});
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
