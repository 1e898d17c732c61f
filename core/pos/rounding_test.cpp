/*
 * Compares rounded amounts and quantities with exact expected doubles, because a halfway case is
 * decided by the stored binary value and not by the decimal digits written in the source.
 */
#include "core/pos/rounding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv::pos {
namespace {

struct Case {
  double input;
  double expected;
};

TEST(RoundMoney, HalvesAwayFromZeroOnTheExactBinaryValue) {
  // 0.125 is an exact binary tie and moves away from zero to 0.13, while 1.005 is stored slightly
  // below its decimal form and so gives 1.00.
  const Case cases[] = {
      {0.125, 0.13},   {-0.125, -0.13}, {1.005, 1.00},  {2.675, 2.67},    {0.375, 0.38},
      {1.1 - 0.2, 0.9}, {0.1 + 0.2, 0.3}, {10.0, 10.0},   {-2.5, -2.5},     {0.0, 0.0},
      {123456.785, 123456.79}, {999.995, 1000.0}, {0.005, 0.01},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(roundMoney(c.input), c.expected) << "input " << c.input;
  }
}

TEST(RoundQuantity, ThreeDecimalsWithTheSameRule) {
  const Case cases[] = {
      {0.0625, 0.063}, {-0.0625, -0.063}, {1.0005, 1.0}, {2.3456, 2.346}, {1.5, 1.5},
      {0.1 + 0.2, 0.3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(roundQuantity(c.input), c.expected) << "input " << c.input;
  }
}

TEST(RoundMoney, NonFiniteAndHugeValuesPassThrough) {
  // NaN compares unequal even to itself, so this needs isnan instead of EXPECT_EQ.
  EXPECT_TRUE(std::isnan(roundMoney(std::nan(""))));
  EXPECT_EQ(roundMoney(1e22), 1e22);
}

}  // namespace
}  // namespace qv::pos
