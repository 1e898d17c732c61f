// The Reports view's snapshot (`SalesSnapshot::from`) of 10,000 and 100,000 stored sales, the
// list already parsed as the record store parses it: ten lines each from a catalogue of 300
// products, seven sales in ten with one of 2,000 customers, spread over two years of opening
// hours in a zone with summer time. The clock counts its local times (`toLocal`, per build);
// with `page` each also costs 1 µs, about what the browser build pays to ask the page's Date
// (Date and its eight getters alone take 0.5–1.1 µs in node 20, before the crossing out of
// WebAssembly). `KB` is what the snapshot holds (its own texts; the list is not kept).
// `Reopen`: opening the view again with the list unchanged, the last opening's snapshot kept.
// `Pages`: the opening with the list kept as rows, as the desktop engine keeps it, read
// `rows` at a time (each row opened and parsed; in the desktop program the engine opens them).
// `Prepare`: the same made ahead of the opening, a page of `rows` per step
// (`SnapshotCache::prepare`; the desktop program's steps read such pages for 15 ms): the time of
// the whole preparation, and its longest and mean step. `Carry`: opening again after
// `added` sales recorded at the counter since the last opening (they alone read and put in
// front of the kept snapshot).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "core/admin/sales_reports.h"
#include "core/platform/calendar.h"
#include "core/platform/json_text.h"
#include "core/platform/test_services.h"
#include "core/pos/records.h"
#include "core/pos/store.h"
#include "core/storage/record_store.h"
#include "core/storage/record_parse.h"

namespace qv::admin::reports {
namespace {

namespace json = boost::json;
using platform::epochMillisOf;

constexpr int64_t kDayMs = 86'400'000;
constexpr int64_t kNow = platform::TestServices::kDefaultNow;  // 2026-01-15 05:00 UTC

// Central European time: +01:00, +02:00 from the last Sunday of March to the last Sunday of
// October, changing at 01:00 UTC.
platform::ZoneClock europeanClock() {
  const auto lastSunday = [](int year, int month) {
    const int64_t last = epochMillisOf(year, month, 31);
    return last - platform::localDateTimeAt(last, 0).weekday * kDayMs + 3'600'000;
  };
  std::vector<platform::ZoneClock::Change> changes;
  for (int year = 2022; year <= 2027; ++year) {
    changes.push_back({lastSunday(year, 3), 120});
    changes.push_back({lastSunday(year, 10), 60});
  }
  return platform::ZoneClock(kNow, 60, std::move(changes));
}

// Counts local times and, for `costMicros`, spends that long on each.
class BenchClock final : public platform::Clock {
 public:
  BenchClock(const platform::Clock& zone, int costMicros) : zone_(zone), cost_(costMicros) {}
  int64_t nowMillis() const override { return zone_.nowMillis(); }
  platform::LocalDateTime toLocal(int64_t epochMillis) const override {
    ++calls;
    if (cost_ > 0) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(cost_);
      while (std::chrono::steady_clock::now() < until) {
      }
    }
    return zone_.toLocal(epochMillis);
  }
  mutable int64_t calls = 0;

 private:
  const platform::Clock& zone_;
  int cost_;
};

uint64_t mixed(uint64_t x) {  // SplitMix64's finaliser: a spread that repeats every run
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

pos::SaleLine catalogueLine(int product, double quantity) {
  static const char* const kIcons[] = {"📦", "🧴", "🍫", "🥤", "🧻", "🪥", "🍪", "🧃"};
  static const char* const kWords[] = {"Basmati Rice", "Sunflower Oil", "Dark Chocolate", "Mango Drink",
                                       "Tissue Roll", "Toothbrush",   "Butter Biscuit", "Apple Juice"};
  pos::SaleLine line;
  line.id = "prod-" + std::to_string(100000 + product);
  line.name = std::string(kWords[product % 8]) + " " + std::to_string(product / 8 + 1) + "00g";
  line.sku = "SKU-" + std::to_string(4000 + product);
  line.price = 12.5 + (product % 37) * 7.25;
  line.icon = kIcons[product % 8];
  line.track_stock = true;
  line.cost_price = line.price * 0.6;
  line.current_qty = 40;
  line.quantity = quantity;
  line.kind = "product";
  line.cost_at_sale = line.cost_price;
  return line;
}

// `count` sales, newest first, the newest today.
std::shared_ptr<const json::value> storedSales(int count) {
  json::array list;
  list.reserve(count);
  const int64_t firstDay = kNow / kDayMs - 729;
  for (int n = count - 1; n >= 0; --n) {  // newest first
    const uint64_t r = mixed(static_cast<uint64_t>(n) + 1);
    const int64_t day = firstDay + int64_t{n} * 730 / count;
    // 08:00–20:00 UTC: 09:00–21:00 local in winter, an hour later in summer
    const int64_t at = day * kDayMs + 8 * 3'600'000 + static_cast<int64_t>(r % (12 * 3'600'000));
    const auto local = platform::localDateTimeAt(at, 60);
    char date[16], time[16], number[32];
    std::snprintf(date, sizeof date, "%02d/%02d/%04d", local.day, local.month, local.year);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.hour, local.minute, local.second);
    std::snprintf(number, sizeof number, "%04d%02d%02d-INV-%04d", local.year, local.month, local.day, n % 9973);

    pos::PosTransaction sale;
    sale.id = "5d3c1f0a-7e2b-4c6d-9a8e-" + std::to_string(100000000000 + n);
    sale.created_at = platform::isoTimestamp(at);
    sale.invoice_number = number;
    sale.date = date;
    sale.time = time;
    double subtotal = 0, quantity = 0;
    for (int i = 0; i < 10; ++i) {
      const int product = static_cast<int>((r >> (i * 5)) % 300);
      const double q = 1 + static_cast<double>((r >> (i * 3)) % 3);
      sale.items.push_back(catalogueLine(product, q));
      subtotal += sale.items.back().price * q;
      quantity += q;
    }
    sale.subtotal = subtotal;
    sale.tax_enabled = true;
    sale.tax_rate = 5;
    sale.tax_amount = subtotal * 0.05;
    sale.total = subtotal + sale.tax_amount;
    sale.total_qty = quantity;
    const int mode = static_cast<int>((r >> 40) % 10);
    sale.payment_mode = mode < 6 ? "Cash" : mode < 9 ? "UPI" : "Pay Later";
    sale.pay_later = mode == 9;
    sale.received = sale.pay_later ? 0 : sale.total;
    sale.balance = sale.total - sale.received;
    if ((r >> 44) % 10 < 7) {
      const int customer = static_cast<int>((r >> 48) % 2000);
      sale.customer.name = "Customer " + std::to_string(customer);
      sale.customer.phone = std::to_string(9800000000LL + customer * 7919LL);
      if (customer % 4 == 0) sale.customer.address = std::to_string(customer % 90 + 1) + ", MG Road";
    }
    list.push_back(pos::toJson(sale));
  }
  // Parsed from its text as the record store parses it, so the members lie in memory as they
  // do in the program.
  boost::system::error_code ec;
  return std::make_shared<const json::value>(storage::parseRecord(platform::toJsonText(list), ec));
}

// What the heap holds now (main() keeps freed memory in the heap, so only live blocks count).
size_t heapBytes() { return mallinfo2().uordblks; }

void BM_SnapshotFrom(benchmark::State& state) {
  const auto stored = storedSales(static_cast<int>(state.range(0)));
  const platform::ZoneClock zone = europeanClock();
  const BenchClock clock(zone, static_cast<int>(state.range(1)));
  size_t bytes = 0;
  for (auto _ : state) {
    const size_t before = heapBytes();
    const SalesSnapshot snapshot = SalesSnapshot::from(stored, "₹", clock);
    bytes = heapBytes() - before;
    benchmark::DoNotOptimize(snapshot.sales.data());
  }
  state.counters["toLocal"] = static_cast<double>(clock.calls) / static_cast<double>(state.iterations());
  state.counters["KB"] = static_cast<double>(bytes) / 1024;
}

// Opening again with the list unchanged: the snapshot of the last opening, once the clock is
// found to give the local times it holds.
void BM_SnapshotReopen(benchmark::State& state) {
  const auto stored = storedSales(static_cast<int>(state.range(0)));
  const platform::ZoneClock zone = europeanClock();
  const BenchClock clock(zone, static_cast<int>(state.range(1)));
  SnapshotCache cache;
  (void)cache.open(stored, "₹", clock);
  cache.close();
  clock.calls = 0;
  for (auto _ : state) {
    if (cache.open(stored, "₹", clock).built) state.SkipWithError("built again");
    cache.close();
  }
  state.counters["toLocal"] = static_cast<double>(clock.calls) / static_cast<double>(state.iterations());
}

// The storage holding `count` sales as rows, as the desktop engine keeps the list.
bool storedAsRows(platform::TestServices& env, int count) {
  env.local.supportListRows(true);
  storage::RecordStore writer(env.services());
  return writer.writeJson(pos::keys::kTransactions, *storedSales(count));
}

// A shop of `count` sales kept as rows, and the clock its snapshots are made with.
struct SalesAsRows {
  explicit SalesAsRows(int64_t count) : stored(storedAsRows(env, static_cast<int>(count))) {}
  platform::TestServices env;
  const platform::ZoneClock zone = europeanClock();
  const BenchClock clock{zone, 0};
  bool stored;
};

void BM_SnapshotPages(benchmark::State& state) {
  SalesAsRows shop(state.range(0));
  if (!shop.stored) {
    state.SkipWithError("not stored");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    storage::RecordStore store(shop.env.services());  // nothing of the list at hand
    SnapshotCache cache;
    const size_t before = heapBytes();
    const auto opened = cache.open(store, pos::keys::kTransactions, "₹", shop.clock, static_cast<size_t>(state.range(1)));
    bytes = heapBytes() - before;
    if (!opened.built || opened.snapshot.sales.size() != static_cast<size_t>(state.range(0))) {
      state.SkipWithError("not built from every sale");
    }
  }
  state.counters["KB"] = static_cast<double>(bytes) / 1024;
}

void BM_SnapshotPrepare(benchmark::State& state) {
  SalesAsRows shop(state.range(0));
  if (!shop.stored) {
    state.SkipWithError("not stored");
    return;
  }
  double longest = 0, total = 0;
  int64_t steps = 0;
  for (auto _ : state) {
    storage::RecordStore store(shop.env.services());  // nothing of the list at hand
    SnapshotCache cache;
    for (bool done = false; !done;) {
      const auto start = std::chrono::steady_clock::now();
      done = cache.prepare(store, pos::keys::kTransactions, "₹", shop.clock, static_cast<size_t>(state.range(1)));
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      longest = std::max(longest, ms);
      total += ms;
      ++steps;
    }
    if (cache.open(store, pos::keys::kTransactions, "₹", shop.clock).built) state.SkipWithError("not ready");
  }
  state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
  state.counters["longest_ms"] = longest;
  state.counters["mean_ms"] = total / static_cast<double>(steps);
}

void BM_SnapshotCarry(benchmark::State& state) {
  SalesAsRows shop(state.range(0));
  if (!shop.stored) {
    state.SkipWithError("not stored");
    return;
  }
  const auto sold = storedSales(static_cast<int>(state.range(1)));
  storage::RecordStore store(shop.env.services());
  SnapshotCache cache;
  (void)cache.open(store, pos::keys::kTransactions, "₹", shop.clock);
  cache.close();
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& sale : sold->as_array()) {  // the counter's way: one sale at a time
      if (!store.prependJson(pos::keys::kTransactions, {sale})) state.SkipWithError("not stored");
    }
    state.ResumeTiming();
    const auto opened = cache.open(store, pos::keys::kTransactions, "₹", shop.clock);
    if (opened.built || opened.added != sold->as_array().size()) state.SkipWithError("not carried over");
    cache.close();
  }
}

}  // namespace
}  // namespace qv::admin::reports

BENCHMARK(qv::admin::reports::BM_SnapshotFrom)
    ->ArgsProduct({{10'000, 100'000}, {0, 1}})
    ->ArgNames({"sales", "page"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(qv::admin::reports::BM_SnapshotPages)
    ->ArgsProduct({{10'000, 100'000}, {500, 2'000, 5'000}})
    ->ArgNames({"sales", "rows"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(qv::admin::reports::BM_SnapshotPrepare)
    ->ArgsProduct({{100'000}, {50, qv::admin::reports::SnapshotCache::kPrepareSales}})
    ->ArgNames({"sales", "rows"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(qv::admin::reports::BM_SnapshotCarry)
    ->ArgsProduct({{100'000}, {1, 13}})
    ->ArgNames({"sales", "added"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(qv::admin::reports::BM_SnapshotReopen)
    ->ArgsProduct({{10'000, 100'000}, {0, 1}})
    ->ArgNames({"sales", "page"})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // Freed memory stays with the program for the next build, as in the browser build (whose
  // heap only grows): otherwise each build of 100,000 sales maps its large buffers afresh and
  // the figures measure this machine's page faults, and depend on what ran before.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
