// Backup timings on the in-memory storage with real OpenSSL encryption, with 1,000 and 10,000
// two-line sales and their vouchers stored: an internal snapshot taken (it runs while the
// window closes), one restored, and the automatic backup file's text built. The desktop
// program's own figures, with its storage engine, are in tests/bench/backups_host.bench.mjs.
#include <benchmark/benchmark.h>

#include <string>

#include "core/pos/bench_shop.h"
#include "core/storage/auto_backup.h"
#include "core/storage/snapshots.h"

namespace qv::storage {
namespace {

void BM_CreateSnapshot(benchmark::State& state) {
  pos::bench::Shop shop(static_cast<int>(state.range(0)));
  InternalSnapshots snapshots(shop.records);
  for (auto _ : state) {
    if (!snapshots.createSnapshot()) state.SkipWithError("snapshot not stored");
    shop.env.clock.advance(1);  // a new key each time
  }
}
BENCHMARK(BM_CreateSnapshot)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RestoreSnapshot(benchmark::State& state) {
  pos::bench::Shop shop(static_cast<int>(state.range(0)));
  InternalSnapshots snapshots(shop.records);
  if (!snapshots.createSnapshot()) state.SkipWithError("snapshot not stored");
  const std::string key = snapshots.listSnapshots().front().key;
  for (auto _ : state) {
    if (!snapshots.restoreSnapshot(key)) state.SkipWithError("restore failed");
  }
}
BENCHMARK(BM_RestoreSnapshot)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BackupFileText(benchmark::State& state) {
  pos::bench::Shop shop(static_cast<int>(state.range(0)));
  AutoBackups backups(shop.records);
  std::string text;
  for (auto _ : state) backups.writeBackupFile(text);
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_BackupFileText)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qv::storage

BENCHMARK_MAIN();
