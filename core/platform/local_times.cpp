#include "core/platform/local_times.h"

#include "core/platform/calendar.h"

namespace qv::platform {
namespace {

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

std::optional<int64_t> LocalTimes::offsetOf(int64_t span) const {
  const auto [at, added] = offsets_.try_emplace(span);
  if (!added) return at->second;
  const auto offsetAt = [&](int64_t instant) {
    const LocalDateTime l = clock_.toLocal(instant);
    return epochMillisOf(l.year, l.month, l.day, l.hour, l.minute, l.second, l.millisecond) - instant;
  };
  const int64_t first = span * kSpanMs;
  const int64_t offset = offsetAt(first);
  if (offsetAt(first + kSpanMs - 1) == offset) at->second = offset;
  return at->second;
}

LocalDateTime LocalTimes::toLocal(int64_t epochMillis) const {
  const int64_t span = floorDiv(epochMillis, kSpanMs);
  if (span != lastSpan_) {
    lastOffset_ = offsetOf(span);
    lastSpan_ = span;
  }
  return lastOffset_ ? calendarTimeOf(epochMillis + *lastOffset_) : clock_.toLocal(epochMillis);
}

}  // namespace qv::platform
