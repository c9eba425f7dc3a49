// The service hands back a clock rate that a dead Tockwise left in force, at
// its own start and once its Tockwise has ended, and says so in the Event
// Log. Only the rate a dead run recorded is handed back: none, another
// program's, or the rate of a Tockwise that still runs is left alone, whether
// or not the Windows Time service runs.
#include <gtest/gtest.h>

#include <functional>

#include "events/event_ids.h"
#include "platform/clock_adjustment.h"
#include "platform/sim/sim_clock_adjustment.h"
#include "platform/sim/sim_rate_record.h"
#include "platform/sim/sim_time_rights.h"
#include "platform/sim/sim_windows_event_log.h"
#include "tests/service/service_support.h"

namespace {

using namespace service_test;

constexpr std::uint32_t kIncrement = 156250;
constexpr std::uint32_t kSteered = kIncrement + 10;  // +64 ppm
constexpr std::uint32_t kBefore = kIncrement + 9;    // the rate given before it
constexpr std::uint32_t kOthers = kIncrement - 30;   // another program's
constexpr std::uint32_t kAccessViolation = 0xC0000005;
constexpr std::uint64_t kChildSteersAtUs = 6000000;  // the child runs from 0 ms

// What a steering Tockwise leaves: the rate in force and its record.
void Steer(std::uint32_t given, std::uint32_t previous) {
  platform::set_clock_adjustment(given, false);
  sim::set_rate_record(platform::RateRecord{given, previous});
}

int RateEvents() {
  int count = 0;
  for (const sim::ReportedEvent& event : sim::reported_events()) {
    if (event.eventId == events::kRateLeftBehind) ++count;
  }
  return count;
}

using ServiceClockRate = ServiceTest;

TEST_F(ServiceClockRate, HandsBackOnlyARateADeadTockwiseLeft) {
  struct Row {
    const char* name;
    std::function<void()> left;  // what the run or an earlier one left
    bool crashes;                // the child dies at 8000 ms; else a stop at 7500 ms
    bool hung;                   // the child does not answer the flag file
    bool handedBack;
  } const rows[] = {
      {"a crashed Tockwise's rate",
       [] { sim::schedule_at_us(kChildSteersAtUs, [] { Steer(kSteered, kBefore); }); }, true, false,
       true},
      {"the rate before the last, had it died between the record and the rate",
       [] {
         sim::schedule_at_us(kChildSteersAtUs, [] {
           Steer(kSteered, kBefore);
           platform::set_clock_adjustment(kBefore, false);
         });
       },
       true, false, true},
      {"a hung Tockwise ended by force",
       [] { sim::schedule_at_us(kChildSteersAtUs, [] { Steer(kSteered, kBefore); }); }, false, true,
       true},
      {"a rate an earlier run left, at the service's start", [] { Steer(kSteered, kBefore); },
       false, false, true},
      {"the same while the Windows Time service runs",
       [] {
         Steer(kSteered, kBefore);
         sim::set_time_service_state(platform::TimeServiceState::kRunning);
       },
       false, false, true},
      {"another program's rate, the Windows Time service stopped",
       [] { platform::set_clock_adjustment(kOthers, false); }, true, false, false},
      {"another program's rate over a dead run's record",
       [] {
         Steer(kSteered, kBefore);
         platform::set_clock_adjustment(kOthers, false);
       },
       true, false, false},
      {"a Tockwise started by hand still steers",
       [] {
         Steer(kSteered, kBefore);
         sim::set_steering_mark_held_elsewhere(true);
       },
       true, false, false},
      {"no rate in force", [] {}, true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartFresh();
    SetInstallPath(kInstallDirectory);
    sim::ChildWindow child = row.hung ? HungChild() : Tockwise();
    if (row.crashes) {
      child.closesAtMs = 8000;
      child.closeExitCode = kAccessViolation;
    }
    sim::set_child_window(child);
    if (!row.crashes) sim::send_control_at_ms(7500, platform::kServiceControlStop);
    row.left();
    const platform::ClockAdjustment before = sim::clock_adjustment();

    RunServiceProgram();

    const platform::ClockAdjustment after = sim::clock_adjustment();
    if (row.handedBack) {
      EXPECT_TRUE(after.disabled);
      EXPECT_FALSE(sim::rate_record_present());
      EXPECT_EQ(RateEvents(), 1);
    } else {
      // Untouched: another program's rate stays, and no rate is given.
      EXPECT_EQ(after.disabled, before.disabled);
      EXPECT_EQ(after.adjustment, before.adjustment);
      EXPECT_EQ(RateEvents(), 0);
    }
  }
}

// The event names the rate it handed back, and a hand-back that fails is an
// error that keeps the record for the next start.
TEST_F(ServiceClockRate, SaysWhatItHandedBack) {
  struct Row {
    const char* name;
    bool fails;
    platform::EventLevel level;
    const char* text;
  } const rows[] = {
      {"handed back", false, platform::EventLevel::kWarning,
       "Clock rate left by an earlier run handed back (+64.0 ppm)"},
      {"no right to hand it back", true, platform::EventLevel::kError,
       "Clock rate left by an earlier run could not be handed back (error 1314)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartFresh();
    SetInstallPath(kInstallDirectory);
    Steer(kSteered, kBefore);
    sim::set_clock_adjustment_fails(row.fails);
    sim::send_control_at_ms(7500, platform::kServiceControlStop);
    RunServiceProgram();
    ASSERT_GE(RateEvents(), 1);
    const sim::ReportedEvent& first = sim::reported_events().front();
    EXPECT_EQ(first.level, row.level);
    EXPECT_EQ(first.text, row.text);
    EXPECT_EQ(sim::rate_record_present(), row.fails);
  }
}

}  // namespace
