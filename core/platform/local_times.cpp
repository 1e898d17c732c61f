/*
 * Answers local times from offsets learned once per UTC day: toLocal fills a day's entry through
 * two offsetAt calls, and unchanged repeats those calls to compare.
 */
#include "core/platform/local_times.h"

#include "core/platform/calendar.h"

namespace qv::platform {
namespace {

// Rounds towards minus infinity, so -1 ms falls in span -1, the day before 1970, where plain
// division would give 0.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

// Reads the clock's local fields as if they were UTC; the difference is the offset, 3,600,000 at
// +01:00.
int64_t LocalTimes::offsetAt(int64_t epochMillis) const {
  const LocalDateTime l = clock_.toLocal(epochMillis);
  return epochMillisOf(l.year, l.month, l.day, l.hour, l.minute, l.second, l.millisecond) - epochMillis;
}

LocalDateTime LocalTimes::toLocal(int64_t epochMillis) const {
  const int64_t span = floorDiv(epochMillis, kSpanMs);
  if (span != lastSpan_) {
    auto [at, added] = days_.try_emplace(span);
    if (added) at->second = {offsetAt(span * kSpanMs), offsetAt(span * kSpanMs + kSpanMs - 1)};
    const Day& day = at->second;
    lastOffset_ = day.first == day.last ? std::optional(day.first) : std::nullopt;
    lastSpan_ = span;
  }
  return lastOffset_ ? calendarTimeOf(epochMillis + *lastOffset_) : clock_.toLocal(epochMillis);
}

bool LocalTimes::unchanged() const {
  for (const auto& [span, day] : days_) {
    if (offsetAt(span * kSpanMs) != day.first || offsetAt(span * kSpanMs + kSpanMs - 1) != day.last) return false;
  }
  return true;
}

}  // namespace qv::platform
