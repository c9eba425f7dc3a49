// What keeps the clock from being steered, in the whole program: a Windows
// before 8 (which loses small rate changes), an increment no rate can be
// counted in, a rate that cannot be recorded for a later hand-back, and a
// Windows Time service that sets the clock; a service that runs without
// setting it is named and steering goes on. While steered, the service is
// looked at every minute: steering is released at once when it begins to set
// the clock and allowed again once it stops.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "clocksync/discipline/usable_increment.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_clock_adjustment.h"
#include "platform/sim/sim_rate_record.h"
#include "platform/sim/sim_time_rights.h"
#include "platform/sim/sim_windows_version.h"
#include "tests/clocksync/steering_support.h"

namespace {

using namespace steering_test;

constexpr char kStarted[] = "Clock steering started";

TEST(SteeringGate, TheIncrementMustBeOneWindowsSteersBy) {
  struct Row {
    std::uint32_t increment;
    bool usable;
  } const rows[] = {
      {156250, true}, {100144, true},  {156001, true},       {154688, true},  {157812, true},
      {0, false},     {1, false},      {154687, false},      {157813, false}, {125000, false},
      {99142, false}, {101146, false}, {0xFFFFFFFFu, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.increment);
    EXPECT_EQ(discipline::IncrementUsable(row.increment), row.usable);
  }
}

TEST(SteeringGate, RefusesWhereTheRateCannotBeSteeredWell) {
  struct Row {
    const char* name;
    std::function<void()> arrange;
    const char* line;  // nullptr: steering starts, nothing said
    bool starts;
  } const rows[] = {
      {"Windows 10", [] {}, nullptr, true},
      {"Windows 8",
       [] {
         sim::set_windows_version({6, 2, 9200});
       },
       nullptr, true},
      {"Windows 7",
       [] {
         sim::set_windows_version({6, 1, 7601});
       },
       "Clock steering refused: it needs Windows 8 or later (Windows 7 and Vista lose small "
       "changes of the clock's rate)",
       false},
      {"Vista",
       [] {
         sim::set_windows_version({6, 0, 6002});
       },
       "Clock steering refused: it needs Windows 8 or later", false},
      {"an increment of 0", [] { sim::set_clock_increment(0); },
       "Clock steering refused: Windows reports a clock increment of 0, not one near 156250 or "
       "100144",
       false},
      {"an increment of 10.0144 ms", [] { sim::set_clock_increment(100144); }, nullptr, true},
      {"the record cannot be written", [] { sim::set_rate_record_error(5); },
       "Clock steering refused: the rate cannot be recorded for a later hand-back (error 5)",
       false},
      {"the Windows Time service sets the clock", TimeServiceSettingTheClock,
       "Clock steering refused: the Windows Time service is running and steers the clock too",
       false},
      {"it runs but only serves time", TimeServiceServingOnly,
       "Clock steering goes on: the Windows Time service runs but does not set the clock (it "
       "only serves time to other PCs)",
       true},
      {"its state cannot be asked",
       [] { sim::set_time_service_state(platform::TimeServiceState::kUnknown); },
       "Clock steering goes on: whether the Windows Time service runs cannot be asked", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    row.arrange();
    RunSetUp run;
    run.seconds = 40;
    const std::vector<std::string> log = RunTockwiseFor(run);
    if (row.line != nullptr) {
      EXPECT_TRUE(Has(log, row.line)) << row.line;
    }
    EXPECT_EQ(Has(log, kStarted), row.starts);
    EXPECT_EQ(Has(log, "Clock steering goes on") || Has(log, "Clock steering refused"),
              row.line != nullptr);
    EXPECT_TRUE(sim::clock_adjustment().disabled);
    EXPECT_FALSE(sim::rate_record_present());
  }
}

// The service is set to set the clock at `startsS` and stopped at `stopsS`.
struct TimeServiceDay {
  const char* name;
  int startsS;
  int stopsS;
};

TEST(SteeringGate, LetsGoWhileTheWindowsTimeServiceSetsTheClock) {
  const TimeServiceDay rows[] = {
      {"it starts while the clock is steered", 100, 400},
      {"it starts at once and stops later", -1, 200},
  };
  for (const TimeServiceDay& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    if (row.startsS < 0) TimeServiceSettingTheClock();
    if (row.startsS >= 0) At(row.startsS, TimeServiceSettingTheClock);
    std::string rateWhileSet;
    At(row.stopsS - 5, [&] { rateWhileSet = RateNow(); });
    At(row.stopsS, [] { sim::set_time_service_state(platform::TimeServiceState::kStopped); });
    std::string rateAfter;
    At(row.stopsS + 100, [&] { rateAfter = RateNow(); });
    RunSetUp run;
    run.seconds = row.stopsS + 110;
    const std::vector<std::string> log = RunTockwiseFor(run);
    EXPECT_EQ(rateWhileSet, "disabled");
    EXPECT_NE(rateAfter, "disabled") << "steered again";
    const std::string released =
        "Clock steering released: the Windows Time service now sets the clock";
    const std::string again =
        "Clock steering allowed again: the Windows Time service no longer sets the clock";
    EXPECT_EQ(Has(log, released), row.startsS >= 0);
    EXPECT_TRUE(Has(log, again));
    // Started, (released,) allowed again, started again: in that order.
    std::vector<std::string> steps;
    for (const std::string& line : log) {
      if (line == kStarted || line == released || line == again) steps.push_back(line);
    }
    std::vector<std::string> expected = {kStarted, released, again, kStarted};
    if (row.startsS < 0) expected = {again, kStarted};
    EXPECT_EQ(steps, expected);
  }
}

}  // namespace
