// The rate as an adjustment per clock interrupt: rounded, bounded both ways.
#include "clocksync/discipline/rate_adjustment.h"

#include <gtest/gtest.h>

namespace {

using discipline::AdjustmentForRate;
using discipline::RateOfAdjustment;

TEST(RateAdjustmentTest, RoundsAndBounds) {
  struct Row {
    const char* name;
    std::uint32_t increment;
    double ratePpm;
    std::uint32_t adjustment;
  } const rows[] = {
      {"no rate", 156250, 0, 156250},
      {"one unit is 6.4 ppm", 156250, 6.4, 156251},
      {"rounded to the nearest unit", 156250, 9.7, 156252},
      {"slower", 156250, -100, 156234},
      {"bounded, rounded towards zero", 156250, 900, 156328},
      {"bounded slower", 156250, -900, 156172},
      {"another increment", 100144, 50, 100149},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::uint32_t adjustment = AdjustmentForRate(row.increment, row.ratePpm, 500);
    EXPECT_EQ(adjustment, row.adjustment);
    EXPECT_LE(std::abs(RateOfAdjustment(row.increment, adjustment)), 500.0);
  }
}

}  // namespace
