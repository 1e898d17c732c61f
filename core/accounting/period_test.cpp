/*
 * Pins down the range, label and slug of the presets on fixed days, so the results do not depend
 * on when the tests run. Tables of cases go through periodFor, while fileSlug is also called
 * directly for spacing that no period label contains. Edge days such as the first and last of a
 * quarter are included because the start month comes from integer division.
 */
#include "core/accounting/period.h"

#include <gtest/gtest.h>

namespace qv::accounting {
namespace {

platform::LocalDateTime day(int year, int month, int date) {
  platform::LocalDateTime t;
  t.year = year;
  t.month = month;
  t.day = date;
  return t;
}

TEST(Period, PresetsOnAGivenDay) {
  const struct {
    const char* preset;
    platform::LocalDateTime today;
    // The range is checked in every case; a null label or slug means that it is not compared.
    const char* from;
    const char* to;
    const char* label;
    const char* slug;
  } cases[] = {
      {"quarter", day(2025, 5, 15), "2025-04-01", "2025-05-15", "2025-04-01 to 2025-05-15",
       "2025-04-01-to-2025-05-15"},
      {"quarter", day(2025, 1, 1), "2025-01-01", "2025-01-01", "2025-01-01 to 2025-01-01", nullptr},
      {"quarter", day(2025, 12, 31), "2025-10-01", "2025-12-31", nullptr, nullptr},
      {"quarter", day(2025, 9, 30), "2025-07-01", "2025-09-30", nullptr, nullptr},
      {"month", day(2025, 2, 28), "2025-02-01", "2025-02-28", nullptr, nullptr},
      {"year", day(2025, 5, 15), "2025-01-01", "2025-05-15", nullptr, nullptr},
      // fy: from the active year's start (passed in), whatever today is, to today.
      {"fy", day(2025, 5, 15), "2025-04-01", "2025-05-15", nullptr, nullptr},
      {"unknown", day(2025, 5, 15), "2025-04-01", "2025-05-15", nullptr, nullptr},
      {"all", day(2025, 5, 15), "", "", "All Time", "all-time"},
  };
  for (const auto& c : cases) {
    PeriodInputs inputs;
    inputs.preset = c.preset;
    // The same start goes to all cases. In May it equals the quarter's start, so the January,
    // September and December cases are the ones that tell the two apart.
    inputs.fy_from = "2025-04-01";
    const Period p = periodFor(inputs, c.today);
    EXPECT_EQ(p.from, c.from) << c.preset;
    EXPECT_EQ(p.to, c.to) << c.preset;
    // The guard is needed: comparing a std::string with a null pointer is undefined.
    if (c.label) EXPECT_EQ(p.label, c.label) << c.preset;
    if (c.slug) EXPECT_EQ(p.slug, c.slug) << c.preset;
  }
}

TEST(Period, ActiveYearStartingAfterTodayIsKeptAsGiven) {
  // A year closed before its end makes the next one active while the calendar is still in the
  // old one: the period then runs backwards and holds no vouchers.
  PeriodInputs inputs{"fy", "2026-04-01", "", ""};
  // The ends are neither swapped nor clamped to today.
  const Period p = periodFor(inputs, day(2026, 2, 10));
  EXPECT_EQ(p.from, "2026-04-01");
  EXPECT_EQ(p.to, "2026-02-10");
}

TEST(Period, CustomPeriodsAndTheirLabels) {
  const struct {
    const char* from;
    const char* to;
    const char* label;
    const char* slug;
  } cases[] = {
      {"", "", "All Time", "all-time"},
      {"2025-01-01", "", "2025-01-01 to \u2014", "2025-01-01-to-\u2014"},
      {"", "2025-03-31", "\u2014 to 2025-03-31", "\u2014-to-2025-03-31"},
      {"2024-04-01", "2025-03-31", "2024-04-01 to 2025-03-31", "2024-04-01-to-2025-03-31"},
  };
  for (const auto& c : cases) {
    // An empty end stays open instead of becoming today, and the fiscal year's start is ignored.
    // With both ends empty the label is All Time even though the preset is custom.
    const Period p = periodFor({"custom", "2025-04-01", c.from, c.to}, day(2025, 5, 15));
    EXPECT_EQ(p.from, c.from);
    EXPECT_EQ(p.to, c.to);
    EXPECT_EQ(p.label, c.label);
    EXPECT_EQ(p.slug, c.slug);
  }
}

TEST(Period, SlugFoldsCaseAndRunsOfWhiteSpace) {
  EXPECT_EQ(fileSlug("All Time"), "all-time");
  EXPECT_EQ(fileSlug("Cash  in\tHand "), "cash-in-hand-");
  EXPECT_EQ(fileSlug("HDFC Bank A/c"), "hdfc-bank-a/c");
  // Wrapping one side in std::string compares the characters; two plain char pointers would be
  // compared by address.
  EXPECT_EQ(PERIOD_PRESETS[3].label, std::string("CY"));
  EXPECT_EQ(PERIOD_PRESETS[0].id, std::string("fy"));
}

}  // namespace
}  // namespace qv::accounting
