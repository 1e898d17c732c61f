/*
 * Formats the fields of a local date-time as fixed-width, zero-padded text, without converting
 * zones.
 */
#include "core/pos/moments.h"

#include <cstdio>


namespace qv::pos {

// Year first, so stamps with four-digit years sort as text in date order.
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
