// Clock steering in the whole program on the simulated platform: the key,
// the first setting stepping a clock behind and slewing one ahead, every GGA
// after it a measurement, the rate handed back at q and at the flag file,
// the refusals, and a step only for a clock changed beyond the steering
// limit. The simulated clock keeps its time
// whatever rate it is given, so a wrong clock stays wrong here; the loop's
// figures are the simulated day's (tests/clocksync/discipline/).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "clocksync/driver.h"
#include "clocksync/keyboard.h"
#include "clocksync/records/setting_stats.h"
#include "clocksync/settings/state.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_clock_adjustment.h"
#include "platform/sim/sim_console.h"
#include "platform/sim/sim_serial.h"
#include "platform/sim/sim_time_rights.h"
#include "tests/clocksync/test_support.h"

namespace {

constexpr char kDir[] = "C:\\sim";
constexpr char kIni[] = "C:\\sim\\Tockwise.ini";
constexpr char kLog[] = "C:\\sim\\Tockwise.log";
constexpr char kFlag[] = "C:\\sim\\Shutdown.flg";
constexpr std::uint64_t kSecondUs = 1000000;
constexpr std::uint64_t kLineFeedAfterUs = 300000;  // the GGA's second to its line feed
constexpr int kRunSeconds = 480;
constexpr int kStartSecondOfDay = 5 * 3600 + 12 * 60;  // the simulated clock's start
constexpr char kStarted[] = "Clock steering started";
constexpr char kReleased[] = "Clock steering released";
constexpr char kRefusedW32Time[] =
    "Clock steering refused: the Windows Time service is running and steers the clock too";

void At(std::uint64_t seconds, std::function<void()> fn) {
  sim::schedule_at_us(seconds * kSecondUs, std::move(fn));
}

void Quit() {
  sim::press_key(0x51, 'q');
}

struct Row {
  const char* name;
  const char* keys;               // Tockwise.ini beside the port
  std::function<void()> arrange;  // faults and their times
  int settings;                   // SetSystemTime calls that succeeded
  bool rateAskedFor;              // SetSystemTimeAdjustment was called
  std::vector<std::string> logged;
  std::vector<std::string> notLogged;
};

std::string RunRow(const Row& row) {
  sim::reset();
  test::ResetProgramState();
  ForgetConsoleSetUp();
  sim::set_current_directory(kDir);
  sim::add_serial_port(1);
  sim::write_whole_file(kIni, std::string("[Tockwise]\r\nGPSTimeOffsetMs=300\r\n") + row.keys);
  test::SendGgaEverySecond(kStartSecondOfDay, kRunSeconds, kLineFeedAfterUs);
  // The PC clock a second behind the GGAs: the first one steps it forward.
  sim::set_utc(test::Time(2024, 3, 2, 5, 11, 59, 0));
  row.arrange();
  At(kRunSeconds + 60, [] { sim::write_whole_file(kFlag, ""); });  // a safety stop
  char program[] = "Tockwise.exe";
  char* argv[] = {program, nullptr};
  RunTockwise(1, argv);
  return sim::read_whole_file(kLog);
}

TEST(ClockSteering, StartsAfterTheFirstSettingAndHandsTheRateBack) {
  const Row rows[] = {
      {"off by default: hourly settings, the rate never touched",
       "",
       [] { At(120, Quit); },
       1,
       false,
       {},
       {kStarted}},
      {"on: one setting, then steered, handed back at q",
       "SteerClock=1\r\n",
       [] { At(120, Quit); },
       1,
       true,
       {kStarted, kReleased},
       {"Clock stepped"}},
      {"handed back at the flag file",
       "SteerClock=1\r\n",
       [] { At(120, [] { sim::write_whole_file(kFlag, ""); }); },
       1,
       true,
       {kStarted, kReleased},
       {}},
      {"a bad value is off", "SteerClock=yes\r\n", [] { At(120, Quit); }, 1, false, {}, {kStarted}},
      {"refused while the Windows Time service runs",
       "SteerClock=1\r\n",
       [] {
         sim::set_time_service_state(platform::TimeServiceState::kRunning);
         At(120, Quit);
       },
       1,
       false,
       {kRefusedW32Time},
       {kStarted}},
      {"refused when the Windows Time service starts before the first setting",
       "SteerClock=1\r\n",
       [] {
         sim::schedule_at_us(
             500000, [] { sim::set_time_service_state(platform::TimeServiceState::kRunning); });
         At(120, Quit);
       },
       1,
       false,
       {kRefusedW32Time},
       {kStarted}},
      {"refused when the rate cannot be set",
       "SteerClock=1\r\n",
       [] {
         sim::set_clock_adjustment_fails(true);
         At(120, Quit);
       },
       1,
       true,
       {"Clock steering refused: the clock's rate cannot be set (error 1314)"},
       {kStarted}},
      {"the interval does not step a steered clock",
       "SteerClock=1\r\nGPSTSyncInterval=1\r\n",
       [] { At(170, Quit); },
       1,
       true,
       {kStarted},
       {"Clock stepped"}},
      {"a clock put 2 s ahead is stepped back, and logged",
       "SteerClock=1\r\n",
       [] {
         At(60, [] { sim::set_utc(test::Time(2024, 3, 2, 5, 13, 2, 0)); });
         At(170, Quit);
       },
       2,
       true,
       {"Clock stepped by -2000 ms: beyond the steering limit of 500 ms"},
       {}},
      {"a right clock locks within minutes",
       "SteerClock=1\r\n",
       [] { At(470, Quit); },
       1,
       true,
       {"Clock steering locked: error "},
       {"Clock stepped"}},
      {"a clock ahead at the start is slewed back, never stepped",
       "SteerClock=1\r\n",
       [] {
         sim::set_utc(test::Time(2024, 3, 2, 5, 12, 0, 200));
         At(120, Quit);
       },
       0,
       true,
       {kStarted},
       {"System time synchronized", "Clock stepped"}},
      {"a clock ahead beyond the limit at the start is stepped back, and logged",
       "SteerClock=1\r\n",
       [] {
         sim::set_utc(test::Time(2024, 3, 2, 5, 12, 2, 0));
         At(120, Quit);
       },
       1,
       true,
       {"System time synchronized at 05:12:01z", kStarted,
        "Clock stepped by -2000 ms: beyond the steering limit of 500 ms"},
       {}},
      {"without steering a clock ahead is set back as ever",
       "",
       [] {
         sim::set_utc(test::Time(2024, 3, 2, 5, 12, 0, 200));
         At(120, Quit);
       },
       1,
       false,
       {"System time synchronized at 05:12:01z"},
       {kStarted, "Clock stepped"}},
      {"a clock put 200 ms ahead is slewed, not stepped",
       "SteerClock=1\r\n",
       [] {
         At(60, [] { sim::set_utc(test::Time(2024, 3, 2, 5, 13, 0, 200)); });
         At(170, Quit);
       },
       1,
       true,
       {kStarted},
       {"Clock stepped"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string log = RunRow(row);
    EXPECT_EQ(sim::set_time_successes(), row.settings) << log;
    EXPECT_EQ(sim::clock_adjustment_calls() > 0, row.rateAskedFor) << log;
    // Whatever happened, the rate is the system's again at the end.
    EXPECT_TRUE(sim::clock_adjustment().disabled);
    for (const std::string& line : row.logged) EXPECT_NE(log.find(line), std::string::npos) << line;
    for (const std::string& line : row.notLogged) {
      EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
    }
  }
}

// A clock ahead by 200 ms is slowed, at no more than the bound, until the
// measurements say it is right again.
TEST(ClockSteering, SlowsAClockThatIsAhead) {
  const Row row{"200 ms ahead",
                "SteerClock=1\r\n",
                [] {
                  At(60, [] { sim::set_utc(test::Time(2024, 3, 2, 5, 13, 0, 200)); });
                  At(100, [] {
                    EXPECT_LT(sim::clock_rate_ppm(), -400);
                    EXPECT_GE(sim::clock_rate_ppm(), -500);
                  });
                  At(110, Quit);
                },
                1,
                true,
                {},
                {}};
  RunRow(row);
}

// With Statistics=1 a steered clock adds a row a minute beside the setting's:
// the minute's mean error as a correction and the rate, as one field more.
TEST(ClockSteering, KeepsARowAMinuteInTheStatisticsFile) {
  const Row row{"statistics",
                "SteerClock=1\r\nStatistics=1\r\n",
                [] { At(170, Quit); },
                1,
                true,
                {kStarted},
                {}};
  RunRow(row);
  const std::string file = sim::read_whole_file("C:\\sim\\Tockwise-stats.csv");
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = file.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(file.substr(at, end - at));
  }
  // The header, the first setting, and a row for each whole minute after it.
  // The header is the settings' own; a minute's row has their eleven fields
  // and the rate.
  ASSERT_EQ(lines.size(), 4u) << file;
  EXPECT_EQ(lines[0] + "\r\n", kStatsHeader);
  EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), ','), 10) << lines[1];
  for (std::size_t i = 2; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 11);
    // The simulated clock is right to the microsecond: no correction, no
    // rate but the loop's first answer.
    EXPECT_NE(lines[i].find(",0,0,300,GP,1,08,0.9,60,0,precise,"), std::string::npos);
    const double rate = std::stod(lines[i].substr(lines[i].rfind(',') + 1));
    EXPECT_LE(std::abs(rate), 50.0);
  }
}

}  // namespace
