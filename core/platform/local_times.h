// Local times of many instants with few questions to the clock: in the browser build every
// toLocal is a trip into the page's Date, and a report of 100,000 sales asked 100,000 times.
//
//   platform::LocalTimes local(clock);   // the zone is taken as fixed meanwhile
//   for (...) sale.local = local.toLocal(at);
//   if (!local.unchanged()) { /* the zone changed since: local times given are stale */ }
//
// The zone's offset is learned per UTC day from the clock's local times at the day's first and
// last millisecond. When they agree the day has no change of offset (no zone changes twice in
// a day and back) and every instant in it is worked out from that offset; a day with a change
// (summer time starting or ending) asks the clock for each of its instants.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "core/platform/services.h"

namespace qv::platform {

class LocalTimes final : public Clock {
 public:
  explicit LocalTimes(const Clock& clock) : clock_(clock) {}
  int64_t nowMillis() const override { return clock_.nowMillis(); }
  LocalDateTime toLocal(int64_t epochMillis) const override;
  // Whether the clock still answers what it answered at both ends of every day learned: the
  // local times given so far are still those of its zone. Asks it twice per day learned.
  bool unchanged() const;

  static constexpr int64_t kSpanMs = 86'400'000;

 private:
  struct Day {
    int64_t first, last;  // the offsets (local minus UTC, ms) at its first and last millisecond
  };
  int64_t offsetAt(int64_t epochMillis) const;

  const Clock& clock_;
  mutable std::unordered_map<int64_t, Day> days_;
  // The day asked last and its offset (none: it has a change), without a hash lookup: sales
  // come in runs of one day.
  mutable std::optional<int64_t> lastSpan_;
  mutable std::optional<int64_t> lastOffset_;
};

}  // namespace qv::platform
