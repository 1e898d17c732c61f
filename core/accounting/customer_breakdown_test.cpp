/*
 * Tests how a customer's name is read from a narration and how statement rows are gathered under
 * it. The first test covers the text alone; the second sends a hand-made statement through the
 * grouping and checks names, sums, order and totals.
 */
#include "core/accounting/customer_breakdown.h"

#include <gtest/gtest.h>

namespace qv::accounting {
namespace {

namespace json = boost::json;

json::object row(const char* narration, double debit, double credit) {
  return {{"narration", narration}, {"debit", debit}, {"credit", credit}};
}

TEST(CustomerBreakdown, CustomerIsTheTextAfterTheFirstDash) {
  const struct {
    const char* narration;
    const char* customer;
  } cases[] = {
      {"POS 20260116-INV-0001 \u2014 Asha", "Asha"},
      {"POS X \u2014   Ravi Kumar  ", "Ravi Kumar"},
      {"A \u2014 B \u2014 C", "B \u2014 C"},
      {"Opening stock", ""},
      {"POS X - Hyphen Only", ""},
      {"POS X \u2014   ", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(narrationCustomer(c.narration), c.customer) << c.narration;
}

// Asha's two rows add up to 550 and so pass ravi's single 500, which shows that sorting uses the
// sums of the groups. The row with nothing after its dash joins the manual journal: 40 + 1 = 41.
// The two spellings with É and é must also meet in one group.
TEST(CustomerBreakdown, GroupsByCustomerIgnoringCaseLargestFirst) {
  json::object statement{
      {"rows", json::array{row("POS 1 \u2014 Asha", 100, 0), row("Manual journal", 0, 40),
                           row("POS 2 \u2014 ravi", 500, 0), row("POS 3 \u2014 ASHA", 450, 0),
                           row("POS 4 \u2014 Ren\u00C9e", 10, 0), row("POS 5 \u2014 ren\u00E9e", 0, 5),
                           row("POS 6 \u2014 ", 0, 1)}},
      {"total_debit", 2060.0},  // includes an opening balance of 1000
      {"total_credit", 46.0}};
  const CustomerBreakdown b = customerBreakdown(statement);
  ASSERT_EQ(b.groups.size(), 4u);
  EXPECT_EQ(b.groups[0].name, "Asha");  // the spelling first met
  EXPECT_EQ(b.groups[0].debit, 550);
  EXPECT_EQ(b.groups[0].count, 2);
  EXPECT_EQ(b.groups[1].name, "ravi");
  EXPECT_EQ(b.groups[2].name, "Manual / Other");
  EXPECT_EQ(b.groups[2].credit, 41);
  EXPECT_EQ(b.groups[2].count, 2);
  EXPECT_EQ(b.groups[3].name, "Ren\u00C9e");
  EXPECT_EQ(b.groups[3].count, 2);
  EXPECT_EQ(b.count, 7);
  EXPECT_EQ(b.total_debit, 2060);
  EXPECT_EQ(b.total_credit, 46);

  // A statement without rows gives an empty breakdown, not an error.
  EXPECT_TRUE(customerBreakdown(json::object{}).groups.empty());
}

}  // namespace
}  // namespace qv::accounting
