/*
 * Turns a preset and today's date into a date range, then derives the label from the range and the
 * slug from the label. That order matters: the slug is built from the finished label, so a change
 * in the label's wording also changes file names. Nothing here reads a clock; the caller supplies
 * the day.
 */
#include "core/accounting/period.h"

#include <cctype>

#include "core/platform/calendar.h"

namespace qv::accounting {

const std::array<PeriodPresetInfo, 6> PERIOD_PRESETS{{
    {"fy", "FY"},
    {"quarter", "Quarter"},
    {"month", "Month"},
    {"year", "CY"},
    {"all", "All"},
    {"custom", "Custom"},
}};

namespace {

std::string dateOf(const platform::LocalDateTime& today, int month, int day) {
  platform::LocalDateTime date = today;
  date.month = month;
  date.day = day;
  return platform::isoDate(date);
}

}  // namespace

std::string periodLabel(std::string_view from, std::string_view to, bool allTime) {
  if (allTime || (from.empty() && to.empty())) return "All Time";
  return std::string(from.empty() ? "\u2014" : from) + " to " +
         std::string(to.empty() ? "\u2014" : to);
}

std::string fileSlug(std::string_view label) {
  std::string slug;
  bool inSpace = false;
  for (char c : label) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      // Only the first character of a run writes a dash; a run at either end of the label leaves
      // one too.
      if (!inSpace) slug += '-';
      inSpace = true;
      continue;
    }
    inSpace = false;
    slug += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return slug;
}

Period periodFor(const PeriodInputs& inputs, const platform::LocalDateTime& today) {
  Period period;
  const std::string& preset = inputs.preset;
  const bool all = preset == "all";
  if (preset == "custom") {
    period.from = inputs.custom_from;
    period.to = inputs.custom_to;
  } else if (!all) {
    period.to = platform::isoDate(today);
    // Integer division finds the calendar quarter's first month: May gives (5 - 1) / 3 * 3 + 1 =
    // 4, December gives 10.
    if (preset == "quarter") period.from = dateOf(today, (today.month - 1) / 3 * 3 + 1, 1);
    else if (preset == "month") period.from = dateOf(today, today.month, 1);
    else if (preset == "year") period.from = dateOf(today, 1, 1);
    else period.from = inputs.fy_from;
  }
  period.label = periodLabel(period.from, period.to, all);
  period.slug = fileSlug(period.label);
  return period;
}

}  // namespace qv::accounting
