// What the clock discipline relies on from the clock's rate: the increment is
// read, an adjustment is taken, and handing the rate back to the system works.
// Wine accepts an adjustment and changes nothing, so the read-back rows state
// Windows' behaviour and are skipped under it. Every test hands the rate back.
#include <gtest/gtest.h>

#include "platform/clock_adjustment.h"
#include "tests/platform/under_wine.h"

namespace {

using platform::ClockAdjustment;

class ContractClockAdjustment : public testing::Test {
 protected:
  void TearDown() override { platform::set_clock_adjustment(0, true); }
};

TEST_F(ContractClockAdjustment, ReadsAnIncrementOfAnInterrupt) {
  ClockAdjustment state{};
  ASSERT_TRUE(platform::get_clock_adjustment(state));
  // An interrupt lasts from 0.5 ms to 20 ms on every PC (15.625 ms on most).
  EXPECT_GE(state.increment, 5000u);
  EXPECT_LE(state.increment, 200000u);
}

TEST_F(ContractClockAdjustment, TakesARateAndHandsItBack) {
  ClockAdjustment before{};
  ASSERT_TRUE(platform::get_clock_adjustment(before));
  struct Row {
    const char* name;
    std::int32_t units;  // beside the increment
    bool disabled;
  } const rows[] = {
      {"a little faster", 8, false},
      {"500 ppm slower", -static_cast<std::int32_t>(before.increment / 2000), false},
      {"handed back", 0, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::uint32_t adjustment = before.increment + row.units;
    ASSERT_TRUE(platform::set_clock_adjustment(row.disabled ? 0 : adjustment, row.disabled));
    if (test::UnderWine()) continue;
    ClockAdjustment after{};
    ASSERT_TRUE(platform::get_clock_adjustment(after));
    EXPECT_EQ(after.disabled, row.disabled);
    EXPECT_EQ(after.increment, before.increment);
    if (!row.disabled) {
      EXPECT_EQ(after.adjustment, adjustment);
    }
  }
}

}  // namespace
