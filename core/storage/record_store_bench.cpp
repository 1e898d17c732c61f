// Read + write of one record holding a large JSON list through the record store, on the
// in-memory storage with OpenSSL: decrypt, parse, serialise, encrypt, store — what every
// read-modify-write of a whole stored list costs. tests/bench/storage_roundtrip.bench.mjs
// compares these figures with the browser build and the usual JavaScript way.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include "core/platform/json_text.h"
#include "core/platform/test_services.h"
#include "core/storage/record_store.h"

namespace {

// A list of sale-like records whose JSON text is about `bytes` long.
boost::json::value saleList(size_t bytes) {
  boost::json::array list;
  size_t size = 2;
  for (int i = 0; size < bytes; ++i) {
    boost::json::object sale{
        {"id", "6f1c2a4e-0b7d-4c1e-9a55-" + std::to_string(100000000000 + i)},
        {"invoice_no", "INV-" + std::to_string(10000 + i)},
        {"date", "15/01/2026"},
        {"customer", {{"name", "Customer " + std::to_string(i % 97)}, {"phone", "98450 12345"}}},
        {"items", boost::json::array{{{"name", "Entry ticket"}, {"qty", 2}, {"rate", 150.5}},
                                     {{"name", "Locker"}, {"qty", 1}, {"rate", 20}}}},
        {"total", 321.0 + i % 50},
    };
    size += qv::platform::toJsonText(sale).size() + 1;
    list.push_back(std::move(sale));
  }
  return list;
}

void BM_RecordRoundTrip(benchmark::State& state) {
  qv::platform::TestServices env;
  qv::storage::RecordStore store(env.services());
  store.setCacheEnabled(state.range(1) != 0);
  const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
  if (!store.writeJson("qv_pos_transactions", saleList(bytes))) state.SkipWithError("not stored");
  for (auto _ : state) {
    // What a change of a stored list does: read it for change, then write it back.
    auto list = store.takeJson("qv_pos_transactions");
    if (!list || !store.writeJson("qv_pos_transactions", std::move(*list))) {
      state.SkipWithError("not read back or not stored");
    }
  }
  state.counters["MB"] = static_cast<double>(state.range(0));
}

}  // namespace

BENCHMARK(BM_RecordRoundTrip)
    ->ArgsProduct({{1, 4}, {0, 1}})
    ->ArgNames({"MB", "cached"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
