/*
 * Converts between epoch milliseconds and calendar fields by integer arithmetic alone. An instant
 * is first shifted by a fixed offset in minutes, then split into whole days, which become a date,
 * and a remainder, which becomes the time of day. The way back applies no offset, so its fields
 * count as UTC.
 */
#include "core/platform/calendar.h"

#include <cstdio>

namespace qv::platform {
namespace {

// Days since 1970-01-01 of a civil date and back (H. Hinnant's algorithms).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years run from March, so a leap day comes last: 1970-01-01 counts as day 306 of 1969.
  y -= m <= 2;
  // Subtracting 399 makes the division round down: year -1 falls in era -1, keeping yoe within
  // 0..399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Leap days are taken out before dividing by 365, so the era's last day, 146096, gives year 399,
  // not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

// Rounds down, so -1 ms is day -1 at 23:59:59.999 and the time of day stays non-negative.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

LocalDateTime localDateTimeAt(int64_t epochMillis, int offsetMinutes) {
  return calendarTimeOf(epochMillis + int64_t{offsetMinutes} * 60'000);
}

LocalDateTime calendarTimeOf(int64_t wallMillis) {
  const int64_t days = floorDiv(wallMillis, 86'400'000);
  int64_t rest = wallMillis - days * 86'400'000;
  LocalDateTime t;
  civilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3'600'000);
  rest %= 3'600'000;
  t.minute = static_cast<int>(rest / 60'000);
  rest %= 60'000;
  t.second = static_cast<int>(rest / 1000);
  t.millisecond = static_cast<int>(rest % 1000);
  // Sunday is 0; adding 11 keeps days before 1970 positive: day -1 gives 10 % 7 = 3, Wednesday.
  t.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  return t;
}

int64_t epochMillisOf(int year, int month, int day, int hour, int minute, int second,
                      int millisecond) {
  return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) *
             86'400'000 +
         int64_t{hour} * 3'600'000 + int64_t{minute} * 60'000 + int64_t{second} * 1000 +
         millisecond;
}

std::string isoTimestamp(int64_t epochMillis) {
  const LocalDateTime t = localDateTimeAt(epochMillis, 0);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.millisecond);
  return text;
}

std::string isoDate(const LocalDateTime& time) {
  char text[24];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", time.year, time.month, time.day);
  return text;
}

}  // namespace qv::platform
