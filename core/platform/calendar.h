// Calendar arithmetic on epoch milliseconds (proleptic Gregorian, no time-zone database).
#pragma once

#include <cstdint>
#include <string>

#include "core/platform/services.h"

namespace qv::platform {

// The calendar time `offsetMinutes` east of UTC at the given instant.
LocalDateTime localDateTimeAt(int64_t epochMillis, int offsetMinutes);

// The calendar fields of milliseconds since 1970-01-01 00:00 on a clock that reads them (a
// wall clock: an instant plus its zone's offset).
LocalDateTime calendarTimeOf(int64_t wallMillis);

// Milliseconds since the epoch of a UTC calendar time (month 1..12).
int64_t epochMillisOf(int year, int month, int day, int hour = 0, int minute = 0,
                      int second = 0, int millisecond = 0);

// ISO-8601 UTC text with milliseconds, as the page's Date.toISOString writes it.
std::string isoTimestamp(int64_t epochMillis);

// A calendar date written YYYY-MM-DD.
std::string isoDate(const LocalDateTime& time);

}  // namespace qv::platform
