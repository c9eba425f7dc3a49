// The simulated PC clock the day is measured against: its drift and wander
// accumulate as the model says, setting it starts it afresh from the value
// set, and the two readings differ as Windows' do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/clock.h"
#include "platform/sim/sim.h"

namespace {

std::int64_t PreciseUnits() {
  platform::FileTime time{};
  platform::get_precise_system_time(time);
  return static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
}

std::int64_t CoarseUnits() {
  platform::SystemTime now{};
  platform::get_system_time(now);
  platform::FileTime time{};
  platform::system_time_to_file_time(now, time);
  return static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
}

constexpr std::int64_t kHourUs = 3600000000;

TEST(SimPcClock, DriftAndWanderAccumulate) {
  struct Row {
    const char* name;
    sim::PcClock model;
    std::uint64_t forUs;
    double gainedUs;
  } rows[] = {
      {"50 ppm fast for an hour", {50, 0, 86400, 0, true}, kHourUs, 180000},
      {"20 ppm slow for an hour", {-20, 0, 86400, 0, true}, kHourUs, -72000},
      // A whole period of the wander adds nothing; half of it adds its mean,
      // 2 / pi of the swing, over the half.
      {"a day's wander of 3 ppm over the day", {0, 3, 86400, 0, true}, 24 * kHourUs, 0},
      {"a day's wander of 3 ppm over half of it",
       {0, 3, 86400, 0, true},
       12 * kHourUs,
       3 * 2 / 3.14159265358979 * 12 * 3600},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    sim::set_pc_clock(row.model);
    const std::int64_t start = PreciseUnits();
    sim::advance_us(row.forUs);
    const double gained = static_cast<double>(PreciseUnits() - start) / 10 - row.forUs;
    EXPECT_NEAR(gained, row.gainedUs, 1.0);
    EXPECT_NEAR(sim::pc_clock_gain_us(0, row.forUs), row.gainedUs, 1.0);
  }
}

TEST(SimPcClock, TheCoarseReadingStepsWithTheTickAndShowsASettingAtOnce) {
  sim::reset();
  sim::set_pc_clock({0, 0, 86400, 15625, true});
  sim::advance_us(15625 * 16 + 9000);  // 9 ms after a tick at a whole ms
  EXPECT_EQ(PreciseUnits() - CoarseUnits(), 90000);
  platform::SystemTime set{2024, 3, 0, 2, 5, 30, 0, 123};
  ASSERT_TRUE(platform::set_system_time(set));
  EXPECT_EQ(sim::utc().wMilliseconds, 123) << "the value set is read before the next tick";
  sim::advance_us(5000);  // before the next tick
  EXPECT_EQ(sim::utc().wMilliseconds, 123);
  EXPECT_EQ(PreciseUnits() - CoarseUnits(), 50000);
  sim::advance_us(2000);  // past the next tick, 6.625 ms after the setting
  EXPECT_EQ(sim::utc().wMilliseconds, 129);

  // Without the precise reading (before Windows 8) both move with the tick.
  sim::set_pc_clock({0, 0, 86400, 15625, false});
  EXPECT_FALSE(platform::precise_system_time_available());
  sim::advance_us(3000);
  EXPECT_EQ(PreciseUnits(), CoarseUnits());
}

}  // namespace
