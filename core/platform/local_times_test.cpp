/*
 * Compares LocalTimes with the clock it wraps. ZoneClock supplies zones with a starting offset and
 * a list of changes; one test probes instants around such changes, one counts the questions that
 * reach the clock, and one swaps the zone after days were learned. CountingClock and SwitchedClock
 * pass their calls on to another clock, which must outlive them.
 */
#include "core/platform/local_times.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "core/platform/calendar.h"
#include "core/platform/test_services.h"

namespace qv::platform {
namespace {

constexpr int64_t kDay = LocalTimes::kSpanMs;
constexpr int64_t kHour = 3'600'000;

// Puts the fields in a tuple so that one ASSERT_EQ compares them together, the weekday included.
auto fieldsOf(const LocalDateTime& t) {
  return std::tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond, t.weekday);
}

std::string text(const LocalDateTime& t) {
  return isoDate(t) + " " + std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second) +
         "." + std::to_string(t.millisecond) + " day " + std::to_string(t.weekday);
}

// Counts toLocal calls only; nowMillis passes through uncounted. The counter is mutable because
// toLocal is const.
class CountingClock final : public Clock {
 public:
  explicit CountingClock(const Clock& clock) : clock_(clock) {}
  int64_t nowMillis() const override { return clock_.nowMillis(); }
  LocalDateTime toLocal(int64_t epochMillis) const override {
    ++calls;
    return clock_.toLocal(epochMillis);
  }
  mutable int calls = 0;

 private:
  const Clock& clock_;
};

TEST(LocalTimes, SameAsTheClockAcrossChangesOfOffset) {
  const int64_t day = epochMillisOf(2026, 3, 29);  // a UTC midnight
  struct Case {
    const char* what;
    int before;
    ZoneClock::Change change;
  } cases[] = {
      {"summer time at 01:00 UTC", 60, {day + kHour, 120}},
      {"winter time at 01:00 UTC", 120, {day + kHour, 60}},
      {"a change at a day's first millisecond", 60, {day, 120}},
      {"a change at a day's second millisecond", 60, {day + 1, 120}},
      {"a change at a day's last millisecond", 60, {day + kDay - 1, 120}},
      {"an hour at half past, west of UTC", -210, {day + 5 * kHour + 30 * 60'000, -150}},
      {"half an hour, east of UTC", 630, {day - 8 * kHour - 30 * 60'000, 660}},
      {"across the date line (+13:00 to -11:00)", 780, {day + 10 * kHour, -660}},
      {"before 1970", 60, {epochMillisOf(1969, 12, 31, 1), 120}},
  };
  for (const auto& c : cases) {
    const ZoneClock zone(day, c.before, {c.change});
    const int64_t t = c.change.at;
    // Start of the UTC day holding t, with the remainder made non-negative for instants before
    // 1970. For 1969-12-31 01:00, t is -82,800,000: the remainder becomes 3,600,000 and the start
    // -86,400,000.
    const int64_t spanStart = t - ((t % kDay) + kDay) % kDay;
    std::vector<int64_t> probes;
    for (int64_t at : {t, spanStart, spanStart + kDay, spanStart - kDay}) {
      // The change itself and three day boundaries, each with its neighbours at one millisecond
      // and one hour, where a wrong day or offset would show first.
      for (int64_t delta : {-kHour, int64_t{-1}, int64_t{0}, int64_t{1}, kHour}) probes.push_back(at + delta);
    }
    // The odd 13 ms keeps the probes from landing on whole minutes throughout the four days.
    for (int64_t delta = -2 * kDay; delta <= 2 * kDay; delta += 7 * 60'000 + 13) probes.push_back(t + delta);
    // Forward, backward and forward again: days learned first and days asked again.
    std::vector<int64_t> order = probes;
    order.insert(order.end(), probes.rbegin(), probes.rend());
    order.insert(order.end(), probes.begin(), probes.end());
    // A new LocalTimes for each zone, since learned days hold for one clock only.
    const LocalTimes local(zone);
    for (int64_t at : order) {
      const LocalDateTime expected = zone.toLocal(at), answered = local.toLocal(at);
      ASSERT_EQ(fieldsOf(answered), fieldsOf(expected))
          << c.what << " at " << isoTimestamp(at) << ": " << text(answered) << " instead of " << text(expected);
    }
  }
}

// The zone has no changes, so both ends of each day agree and toLocal never falls back to the
// clock. Ten days at two questions each make 20; the second round finds the days already learned
// and adds none.
TEST(LocalTimes, AsksTheClockTwiceADayWithoutAChange) {
  const ZoneClock zone(TestServices::kDefaultNow, 330, {});
  const CountingClock clock(zone);
  const LocalTimes local(clock);
  const int64_t start = epochMillisOf(2026, 1, 1);
  for (int round = 0; round < 2; ++round) {
    for (int64_t at = start; at < start + 10 * kDay; at += 61'000) (void)local.toLocal(at);
  }
  EXPECT_EQ(clock.calls, 20);
  EXPECT_EQ(local.nowMillis(), TestServices::kDefaultNow);
}

// The clock the program asks, whose zone may be switched under it.
class SwitchedClock final : public Clock {
 public:
  explicit SwitchedClock(const Clock* zone) : zone(zone) {}
  int64_t nowMillis() const override { return zone->nowMillis(); }
  LocalDateTime toLocal(int64_t epochMillis) const override { return zone->toLocal(epochMillis); }
  // A pointer, so the test can swap the zone while LocalTimes keeps its reference to this clock.
  const Clock* zone;
};

TEST(LocalTimes, UnchangedWhileTheClockAnswersAsOnEveryDayLearned) {
  const int64_t now = epochMillisOf(2026, 1, 15);
  // +01:00 with summer time from the end of March, and the same without it
  const ZoneClock summer(now, 60, {{epochMillisOf(2026, 3, 29, 1), 120}});
  const ZoneClock winter(now, 60, {});
  SwitchedClock clock(&summer);
  const LocalTimes local(clock);
  EXPECT_TRUE(local.unchanged());  // nothing learned yet
  (void)local.toLocal(epochMillisOf(2026, 1, 10, 9));
  (void)local.toLocal(epochMillisOf(2026, 3, 29, 9));  // the day of the change
  EXPECT_TRUE(local.unchanged());
  clock.zone = &winter;  // the same in January: the day of the change tells
  // Both zones give +01:00 on January 10 and at the first millisecond of March 29; at that day's
  // last millisecond the learned offset is 120 minutes and the clock now says 60.
  EXPECT_FALSE(local.unchanged());
  clock.zone = &summer;
  // True again because unchanged only compares and leaves the learned offsets as they were.
  EXPECT_TRUE(local.unchanged());
}

}  // namespace
}  // namespace qv::platform
