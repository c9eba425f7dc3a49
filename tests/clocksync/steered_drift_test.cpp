// Tockwise with SteerClock=1 on a PC clock that drifts: the simulated clock
// runs at the rate the steering gives it (SetSystemTimeAdjustment), and its
// true error is watched for two hours after the first setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "clocksync/driver.h"
#include "clocksync/keyboard.h"
#include "platform/clock.h"
#include "platform/clock_adjustment.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_console.h"
#include "platform/sim/sim_serial.h"
#include "tests/clocksync/test_support.h"

namespace {

constexpr char kDir[] = "C:\\sim";
constexpr char kIni[] = "C:\\sim\\Tockwise.ini";
constexpr char kLog[] = "C:\\sim\\Tockwise.log";
constexpr char kFlag[] = "C:\\sim\\Shutdown.flg";
constexpr std::uint64_t kSecondUs = 1000000;
constexpr std::uint64_t kLineFeedAfterUs = 296000;  // GPSTimeOffsetMs=296
constexpr int kRunSeconds = 2 * 3600;
constexpr int kStartSecondOfDay = 5 * 3600 + 12 * 60;  // the simulated clock's start
constexpr std::uint64_t kSampleUs = 100000;
// The steering's own simulated day locks within 15 minutes.
constexpr std::uint64_t kLockedByUs = 15 * 60 * kSecondUs;

// The PC clock against the true time, which the time base is.
struct Watch {
  std::uint64_t startUnits = 0;  // the true time at time base 0
  std::uint64_t lastUnits = 0;
  int settingsSeen = 0;
  double worstMs = 0;        // from the first setting on
  double worstLockedMs = 0;  // from kLockedByUs on
  bool steppedBack = false;  // after the first setting
};

void Sample(Watch& w) {
  const std::uint64_t now = sim::utc_100ns();
  if (sim::set_time_successes() > 0) {
    const double errorMs =
        (static_cast<double>(now) - static_cast<double>(w.startUnits + sim::now_us() * 10)) / 1e4;
    w.worstMs = std::max(w.worstMs, std::fabs(errorMs));
    if (sim::now_us() >= kLockedByUs)
      w.worstLockedMs = std::max(w.worstLockedMs, std::fabs(errorMs));
    if (w.settingsSeen > 0 && now < w.lastUnits) w.steppedBack = true;
    w.settingsSeen = 1;
  }
  w.lastUnits = now;
  if (sim::now_us() + kSampleUs < kRunSeconds * kSecondUs) {
    sim::schedule_at_us(sim::now_us() + kSampleUs, [&w] { Sample(w); });
  }
}

struct DriftCase {
  const char* name;
  sim::PcClock model;
  const char* reading;  // what the statistics rows call the clock's reading
  double lagMs;         // how far the error may stay from 0 after the steering
                        // allowed for the reading's average lag (half a tick)
};

// The minutes' rows of the statistics file (twelve fields) name the reading.
int MinutesReadAs(const std::string& file, const std::string& reading) {
  int count = 0;
  for (std::size_t at = 0, end; (end = file.find("\r\n", at)) != std::string::npos; at = end + 2) {
    const std::string line = file.substr(at, end - at);
    if (std::count(line.begin(), line.end(), ',') != 11) continue;
    if (line.find("," + reading + ",") == std::string::npos) return -1;
    ++count;
  }
  return count;
}

// What the test below relies on: the simulated clock gains what its drift
// and the adjustment give it, and the tick count what the time base does.
TEST(SteeredDrift, SimulatedClockRunsAtTheAdjustmentsRate) {
  const struct {
    const char* name;
    std::int32_t units;  // beside the increment of 156250
    bool disabled;
    double gainedUs;  // over 1000 s of a clock drifting +150 ppm
  } rows[] = {
      {"64 units faster", 64, false, 150000 + 409600},
      {"32 units slower", -32, false, 150000 - 204800},
      {"handed back: its own rate", 0, true, 150000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    sim::set_pc_clock({150, 0, 86400, 15625, true});
    ASSERT_TRUE(platform::set_clock_adjustment(156250 + row.units, false));
    if (row.disabled) {
      ASSERT_TRUE(platform::set_clock_adjustment(0, true));
    }
    const std::uint64_t before = sim::utc_100ns();
    const std::uint32_t tick = platform::tick_count();
    sim::advance_us(1000 * kSecondUs);
    const double gainedUs = (static_cast<double>(sim::utc_100ns() - before) - 1e10) / 10;
    EXPECT_NEAR(gainedUs, row.gainedUs, 0.2);
    EXPECT_EQ(platform::tick_count() - tick, 1000000u);
  }
}

TEST(SteeredDrift, HoldsADriftingClockWithoutSteppingBack) {
  const DriftCase cases[] = {
      {"+150 ppm, read precisely", {150, 0, 86400, 15625, true}, "precise", 0},
      {"-100 ppm wandering 3 ppm an hour, read precisely",
       {-100, 3, 3600, 15625, true},
       "precise",
       0},
      // The GGA's line feed comes 14.75 ms into a tick: the reading lags by
      // that, against the half tick (7.8 ms) allowed for; on a PC the phase
      // wanders and the lag averages out.
      {"+150 ppm, read with the tick", {150, 0, 86400, 15625, false}, "tick", 15.625 / 2},
  };
  for (const DriftCase& c : cases) {
    SCOPED_TRACE(c.name);
    sim::reset();
    test::ResetProgramState();
    ForgetConsoleSetUp();
    sim::set_current_directory(kDir);
    sim::add_serial_port(1);
    sim::write_whole_file(kIni,
                          "[Tockwise]\r\nGPSTimeOffsetMs=296\r\nSteerClock=1\r\nStatistics=1\r\n");
    sim::set_pc_clock(c.model);
    Watch w;
    // The truth is the GGAs' time; the PC clock starts 2 s slow of it.
    platform::FileTime start{};
    ASSERT_TRUE(platform::system_time_to_file_time(test::Time(2024, 3, 5, 5, 12, 0, 0), start));
    w.startUnits = (std::uint64_t{start.dwHighDateTime} << 32) | start.dwLowDateTime;
    sim::set_utc(test::Time(2024, 3, 5, 5, 11, 58, 0));
    test::SendGgaEverySecond(kStartSecondOfDay, kRunSeconds, kLineFeedAfterUs);
    sim::schedule_at_us(kSampleUs, [&w] { Sample(w); });
    sim::schedule_at_us(kRunSeconds * kSecondUs, [] { sim::write_whole_file(kFlag, ""); });
    char program[] = "Tockwise.exe";
    char* argv[] = {program, nullptr};
    RunTockwise(1, argv);
    const std::string log = sim::read_whole_file(kLog);
    // One setting, then the rate alone: no step, neither way.
    EXPECT_EQ(sim::set_time_successes(), 1) << log;
    EXPECT_EQ(log.find("Clock stepped"), std::string::npos) << log;
    EXPECT_NE(log.find("Clock steering locked"), std::string::npos) << log;
    EXPECT_FALSE(w.steppedBack);
    // The steering's own day stays within 5 ms after lock; a clock left at
    // its own rate would be 500 ms off within the hour and stepped. A
    // reading that lags the clock by other than half a tick leaves it that
    // far off.
    EXPECT_LE(w.worstMs, 20.0 + c.lagMs);
    EXPECT_LE(w.worstLockedMs, 5.0 + c.lagMs);
    const std::string stats = sim::read_whole_file("C:\\sim\\Tockwise-stats.csv");
    EXPECT_GE(MinutesReadAs(stats, c.reading), kRunSeconds / 60 - 2) << stats.substr(0, 400);
  }
}

}  // namespace
