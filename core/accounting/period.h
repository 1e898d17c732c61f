// The reporting period of the statement screens: the preset buttons, the date range each
// preset stands for on a given day, and the label and file-name slug of a period.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/platform/services.h"

namespace qv::accounting {

struct PeriodPresetInfo {
  const char* id;     // fy, quarter, month, year, all, custom
  const char* label;  // the button's text
};

// In the order the picker shows them; every screen starts on the first ("fy").
extern const std::array<PeriodPresetInfo, 6> PERIOD_PRESETS;

// A date range (YYYY-MM-DD texts, empty = open end) with its label and file-name slug.
struct Period {
  std::string from;
  std::string to;
  std::string label;
  std::string slug;
};

struct PeriodInputs {
  std::string preset = "fy";
  std::string fy_from;       // `from` of the active fiscal year
  std::string custom_from;   // the custom fields, empty when not filled
  std::string custom_to;
};

// The period a preset stands for on `today` (the local calendar date). Every preset but
// "all" and "custom" ends today; an unknown preset reads as "fy".
Period periodFor(const PeriodInputs& inputs, const platform::LocalDateTime& today);

// "All Time" when both ends are open (or `allTime`), otherwise from + " to " + to with "—"
// for an open end.
std::string periodLabel(std::string_view from, std::string_view to, bool allTime = false);

// The label lower-cased with every run of white space replaced by "-" (All Time → all-time).
std::string fileSlug(std::string_view label);

}  // namespace qv::accounting
