// How a steered clock's rate is handed back at each ending: at the console's
// control events before the process ends (and nothing gives a rate after
// them), and, for the endings that give no chance (killed, crashed, power
// lost), at the next start whatever SteerClock says then, from the record
// the dead run left. A rate another program set, or none, is never touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_clock_adjustment.h"
#include "platform/sim/sim_console.h"
#include "platform/sim/sim_rate_record.h"
#include "tests/clocksync/steering_support.h"

namespace {

using namespace steering_test;
using platform::ConsoleControl;

constexpr std::uint64_t kEventS = 120;  // well after steering started

TEST(SteeringEndings, TheConsolesEventsHandTheRateBackFirst) {
  struct Row {
    const char* name;
    ConsoleControl control;
    bool serviceMode;
    const char* keys;
    bool endsProcess;
    const char* line;  // the log's release line; nullptr: none
  } const rows[] = {
      {"Ctrl+C", ConsoleControl::kCtrlC, false, "SteerClock=1\r\n", true,
       "Clock steering released: Ctrl+C"},
      {"Ctrl+Break", ConsoleControl::kCtrlBreak, false, "SteerClock=1\r\n", true,
       "Clock steering released: Ctrl+Break"},
      {"closing the console window", ConsoleControl::kClose, false, "SteerClock=1\r\n", true,
       "Clock steering released: the console window is closing"},
      {"logging off", ConsoleControl::kLogoff, false, "SteerClock=1\r\n", true,
       "Clock steering released: the user is logging off"},
      {"shutting down, for the service", ConsoleControl::kShutdown, true, "SteerClock=1\r\n", true,
       "Clock steering released: Windows is shutting down"},
      {"another user logging off: the service's Tockwise goes on", ConsoleControl::kLogoff, true,
       "SteerClock=1\r\n", false, nullptr},
      {"Ctrl+C without steering: ends as always", ConsoleControl::kCtrlC, false, "", true, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    // A clock that gains 40 ppm: the loop changes the rate every few seconds.
    sim::set_pc_clock(sim::PcClock{40, 0, 86400, 0, true});
    bool handled = true;
    std::string rateAfter;
    int callsAfter = 0;
    At(kEventS, [&] {
      handled = sim::send_console_control(row.control);
      rateAfter = RateNow();
      callsAfter = sim::clock_adjustment_calls();
    });
    RunSetUp run;
    run.keys = row.keys;
    run.serviceMode = row.serviceMode;
    const std::vector<std::string> log = RunTockwiseFor(run);
    EXPECT_EQ(handled, !row.endsProcess);
    if (row.endsProcess) {
      // Handed back before the process ends, and nothing gives a rate after.
      EXPECT_EQ(rateAfter, "disabled");
      EXPECT_EQ(sim::clock_adjustment_calls(), callsAfter);
      EXPECT_FALSE(sim::rate_record_present());
      EXPECT_FALSE(sim::steering_mark_held_here());
    } else {
      EXPECT_NE(rateAfter, "disabled");
      EXPECT_FALSE(Has(log, "Clock steering released: "));
    }
    if (row.line != nullptr) {
      EXPECT_TRUE(Has(log, row.line)) << row.line;
    }
    if (row.keys[0] == '\0') {
      EXPECT_EQ(sim::clock_adjustment_calls(), 0);
    }
  }
}

// What a steering run leaves when it is killed at 120 s: the rate in force
// and its record, taken from the run itself; the simulated Windows then
// starts afresh (the process is gone, its mark with it) with that left over.
struct LeftOver {
  platform::ClockAdjustment rate;
  platform::RateRecord record;
};

LeftOver KilledWhileSteering() {
  sim::reset();
  LeftOver left{};
  At(kEventS, [&] {
    left.rate = sim::clock_adjustment();
    left.record = sim::rate_record();
  });
  RunTockwiseFor(RunSetUp{});
  EXPECT_FALSE(left.rate.disabled) << "the run did not steer";
  sim::reset();
  platform::set_clock_adjustment(left.rate.adjustment, false);
  sim::set_rate_record(left.record);
  return left;
}

TEST(SteeringEndings, ARateADeadRunLeftIsHandedBackAtTheNextStart) {
  struct Row {
    const char* name;
    const char* keys;
    void (*after)();  // what happened between the runs
    bool handedBack;
    const char* line;
  } const rows[] = {
      {"started again with SteerClock=0", "SteerClock=0\r\n", [] {}, true,
       "Clock rate left by an earlier run handed back ("},
      {"started again steering", "SteerClock=1\r\n", [] {}, true,
       "Clock rate left by an earlier run handed back ("},
      {"another program set a rate since", "",
       [] { platform::set_clock_adjustment(156250 - 40, false); }, false,
       "Clock rate left alone: another program set it (-256.0 ppm) after an earlier run steered"},
      {"a Tockwise started by hand steers meanwhile", "",
       [] { sim::set_steering_mark_held_elsewhere(true); }, false, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const LeftOver left = KilledWhileSteering();
    row.after();
    const platform::ClockAdjustment before = sim::clock_adjustment();
    RunSetUp run;
    run.keys = row.keys;
    run.seconds = 20;
    const std::vector<std::string> log = RunTockwiseFor(run);
    if (row.line != nullptr) {
      EXPECT_TRUE(Has(log, row.line)) << row.line;
    }
    if (row.handedBack) {
      ASSERT_GE(log.size(), 3u);
      EXPECT_EQ(log[2].rfind("Clock rate left by an earlier run handed back (", 0), 0u)
          << "right after Program startup and the banner's line";
      EXPECT_FALSE(Has(log, "Clock rate left alone"));
    } else {
      EXPECT_FALSE(Has(log, "Clock rate left by an earlier run handed back"));
      EXPECT_EQ(RateNow(), before.disabled ? "disabled" : std::to_string(before.adjustment));
    }
    EXPECT_NE(left.record.adjustment, 0u);
  }
}

// A Tockwise that never steered never calls SetSystemTimeAdjustment: not for
// another program's rate, not for none.
TEST(SteeringEndings, ARunThatNeverSteeredNeverTouchesTheRate) {
  for (const bool othersRate : {false, true}) {
    SCOPED_TRACE(othersRate ? "another program's rate" : "no rate");
    sim::reset();
    if (othersRate) platform::set_clock_adjustment(156250 + 30, false);
    const int callsBefore = sim::clock_adjustment_calls();
    RunSetUp run;
    run.keys = "";
    run.seconds = 30;
    RunTockwiseFor(run);
    EXPECT_EQ(sim::clock_adjustment_calls(), callsBefore);
    EXPECT_EQ(sim::clock_adjustment().disabled, !othersRate);
  }
}

}  // namespace
