// Deterministic stand-ins for every effect the core uses, for native tests and benchmarks:
//
//   qv::platform::TestServices env;           // empty storage, 2026-01-15 10:30 IST
//   qv::storage::RecordStore store(env.services());
//   env.local.fillUp();                        // the next growing write fails as "full"
//   env.clock.set(epochMillisOf(2026, 3, 31, 18, 29));
//   EXPECT_TRUE(env.log.contains("[storage] setItem failed:"));
//   EXPECT_EQ(env.notifier.count, 1);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/platform/memory_storage.h"
#include "core/platform/openssl_crypto.h"
#include "core/platform/services.h"

namespace qv::platform {

// A clock that stands still until told otherwise, in a fixed local time-zone offset.
class FixedClock final : public Clock {
 public:
  FixedClock(int64_t nowMillis, int offsetMinutes) : now_(nowMillis), offset_(offsetMinutes) {}
  int64_t nowMillis() const override { return now_; }
  LocalDateTime toLocal(int64_t epochMillis) const override;

  void set(int64_t nowMillis) { now_ = nowMillis; }
  void advance(int64_t millis) { now_ += millis; }
  void setOffsetMinutes(int offsetMinutes) { offset_ = offsetMinutes; }
  int offsetMinutes() const { return offset_; }

 private:
  int64_t now_;
  int offset_;
};

// A clock in a zone whose offset changes at given instants (summer time), for local times
// on either side of a change. Changes are sorted by instant; each holds from its instant on.
class ZoneClock final : public Clock {
 public:
  struct Change {
    int64_t at;
    int offsetMinutes;
  };
  ZoneClock(int64_t nowMillis, int offsetMinutes, std::vector<Change> changes)
      : now_(nowMillis), offset_(offsetMinutes), changes_(std::move(changes)) {}
  int64_t nowMillis() const override { return now_; }
  LocalDateTime toLocal(int64_t epochMillis) const override;

 private:
  int64_t now_;
  int offset_;  // before the first change
  std::vector<Change> changes_;
};

// Reproducible "random" bytes (SplitMix64) from a seed.
class SeededRandom final : public Random {
 public:
  explicit SeededRandom(uint64_t seed = 1) : state_(seed) {}
  void fill(uint8_t* out, size_t length) override;
  void reseed(uint64_t seed) { state_ = seed; }

 private:
  uint64_t state_;
};

class CapturingLog final : public Log {
 public:
  struct Entry {
    LogLevel level;
    std::string line;
  };
  void write(LogLevel level, std::string_view line) override {
    entries.push_back({level, std::string(line)});
  }
  // True when some logged line contains `text`.
  bool contains(std::string_view text) const;
  std::vector<std::string> lines() const;
  void clear() { entries.clear(); }

  std::vector<Entry> entries;
};

class CountingNotifier final : public ChangeNotifier {
 public:
  void recordChanged() override { ++count; }
  int count = 0;
};

// The same storage keeping no change stamps (and no rows), as a plain browser's local storage.
class UnstampedStorage final : public KeyValueStorage {
 public:
  explicit UnstampedStorage(MemoryStorage& inner) : inner_(inner) {}
  std::optional<std::string> getItem(std::string_view key) const override { return inner_.getItem(key); }
  SetResult setItem(std::string_view key, std::string_view value) override { return inner_.setItem(key, value); }
  SetResult removeItem(std::string_view key) override { return inner_.removeItem(key); }
  std::vector<std::string> keys() const override { return inner_.keys(); }
  bool beginTransaction() override { return inner_.beginTransaction(); }
  SetResult endTransaction(bool commit) override { return inner_.endTransaction(commit); }

 private:
  MemoryStorage& inner_;
};

// One ready set of services. Defaults: unlimited storage, 2026-01-15 05:00:00 UTC
// (10:30 in UTC+05:30), seed 1.
struct TestServices {
  static constexpr int64_t kDefaultNow = 1'768'453'200'000;  // 2026-01-15T05:00:00Z
  static constexpr int kDefaultOffsetMinutes = 330;

  MemoryStorage local;
  MemoryStorage session;
  FixedClock clock{kDefaultNow, kDefaultOffsetMinutes};
  SeededRandom random;
  OpenSslCrypto crypto;
  CapturingLog log;
  CountingNotifier notifier;

  TestServices() = default;
  TestServices(const TestServices&) = delete;
  TestServices& operator=(const TestServices&) = delete;

  Services& services() { return services_; }
  operator Services&() { return services_; }

 private:
  Services services_{local, session, clock, random, crypto, log, notifier};
};

}  // namespace qv::platform
