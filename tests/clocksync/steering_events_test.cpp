// Clock steering in the Windows Event Log (service mode): its problems as
// warnings with ids of their own (refused 113, stepped beyond the limit 114,
// a rate a dead run left 115, released for the Windows Time service 116),
// their ends as information (locked 214, allowed again 216), and the first
// steered measurement after a problem as event 111, as a first setting is.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "platform/sim/sim_clock_adjustment.h"
#include "platform/sim/sim_rate_record.h"
#include "platform/sim/sim_serial.h"
#include "platform/sim/sim_time_rights.h"
#include "platform/sim/sim_windows_event_log.h"
#include "platform/sim/sim_windows_version.h"
#include "tests/clocksync/steering_support.h"
#include "tests/clocksync/test_support.h"

namespace {

using namespace steering_test;
using platform::EventLevel;

struct Event {
  std::uint32_t id;
  EventLevel level;
  std::string text;  // the start of the event's text
};

const Event kClockSet{111, EventLevel::kInformation, "the clock is set from the receiver"};
const Event kSteered{111, EventLevel::kInformation, "the clock is steered from the receiver ("};
const Event kLocked{214, EventLevel::kInformation, "Clock steering locked: error "};

struct Row {
  const char* name;
  std::function<void()> arrange;
  int seconds;
  std::vector<Event> events;
};

const Row kRows[] = {
    {"refused before Windows 8",
     [] {
       sim::set_windows_version({6, 1, 7601});
     },
     30,
     {{113, EventLevel::kWarning, "Clock steering refused: it needs Windows 8 or later"},
      kClockSet}},
    {"a clock put 2 s ahead is stepped, then locks again",
     [] { At(60, [] { sim::set_utc(test::Time(2024, 3, 2, 5, 13, 2, 0)); }); },
     480,
     {kClockSet,
      {114, EventLevel::kWarning, "Clock stepped by -2000 ms: beyond the steering limit"},
      kSteered,
      kLocked}},
    {"a rate an earlier run left",
     [] {
       platform::set_clock_adjustment(156260, false);
       sim::set_rate_record(platform::RateRecord{156260, 156259});
     },
     30,
     {{115, EventLevel::kWarning, "Clock rate left by an earlier run handed back (+64.0 ppm)"},
      kClockSet}},
    {"a rate that cannot be handed back",
     [] {
       platform::set_clock_adjustment(156260, false);
       sim::set_rate_record(platform::RateRecord{156260, 156259});
       sim::set_clock_adjustment_fails(true);
     },
     30,
     {{115, EventLevel::kError, "Clock rate left by an earlier run could not be handed back"},
      {113, EventLevel::kWarning, "Clock steering refused: the clock's rate cannot be set"},
      kClockSet}},
    {"released while the Windows Time service sets the clock",
     [] {
       At(100, TimeServiceSettingTheClock);
       At(200, [] { sim::set_time_service_state(platform::TimeServiceState::kStopped); });
     },
     300,
     {kClockSet,
      {116, EventLevel::kWarning, "Clock steering released: the Windows Time service now"},
      {216, EventLevel::kInformation, "Clock steering allowed again"},
      kClockSet}},
    {"a lost link while steered",
     [] {
       At(100, [] { sim::set_serial_fault(1, sim::SerialFault::kRead, true); });
       sim::schedule_at_us(100 * kSecondUs + kSecondUs / 10,
                           [] { sim::set_serial_fault(1, sim::SerialFault::kRead, false); });
     },
     130,
     {kClockSet, {101, EventLevel::kWarning, ""}, {201, EventLevel::kInformation, ""}, kSteered}},
};

TEST(SteeringEvents, EachProblemAndItsEndIsAnEvent) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    row.arrange();
    RunSetUp run;
    run.serviceMode = true;
    run.seconds = row.seconds;
    RunTockwiseFor(run);
    std::vector<sim::ReportedEvent> got;
    for (const sim::ReportedEvent& event : sim::reported_events()) {
      if (event.eventId != 110) got.push_back(event);  // no Tockwise.ini warnings here
    }
    ASSERT_EQ(got.size(), row.events.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(got[i].text);
      EXPECT_EQ(got[i].eventId, row.events[i].id);
      EXPECT_EQ(got[i].level, row.events[i].level);
      EXPECT_EQ(got[i].text.rfind(row.events[i].text, 0), 0u);
    }
  }
}

}  // namespace
