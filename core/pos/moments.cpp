#include "core/pos/moments.h"

#include <cstdio>

#include "core/platform/calendar.h"

namespace qv::pos {

std::string isoTimestamp(int64_t epochMillis) {
  const platform::LocalDateTime t = platform::localDateTimeAt(epochMillis, 0);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.millisecond);
  return text;
}

std::string dateStamp(const platform::LocalDateTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", t.year, t.month, t.day);
  return text;
}

std::string localDateText(const platform::LocalDateTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", t.day, t.month, t.year);
  return text;
}

std::string localTimeText(const platform::LocalDateTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return text;
}

}  // namespace qv::pos
