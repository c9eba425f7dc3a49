// The diagnostic lines in the Windows Event Log: in service mode each line
// Tockwise.log gets is also one event, with the id of its kind; in
// interactive mode nothing goes there.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sim/sim_windows_event_log.h"
#include "tests/clocksync/diagnostics/diagnostics_support.h"

namespace {

using namespace diagnostics_test;

struct Event {
  std::uint32_t id;
  platform::EventLevel level;
};
using platform::EventLevel;

constexpr std::uint32_t kClockSet = 111;
constexpr Event kFirstSetting{kClockSet, EventLevel::kInformation};

struct Row {
  const char* name;
  std::function<void()> arrange;
  int runS;
  std::vector<Event> events;
};

// Each second a GGA and then an RMC dated a year after the PC's 2024-03-05.
void SendGgaAndRmcAYearOn(int fromS, int toS) {
  for (int k = fromS; k < toS; ++k) {
    char body[96];
    std::snprintf(body, sizeof body, "GPRMC,%02d%02d%02d,A,4807.038,N,01131.000,E,0.0,0.0,050325,,",
                  12 + k / 3600, k / 60 % 60, k % 60);
    const std::string rmc = "$" + test::WithChecksum(body) + "\r\n";
    sim::feed_bytes(1, Gga(k, "GP", "1") + rmc, k * kSecond + kSecond / 2, sim::byte_time_us(4800));
  }
}

const Row kRows[] = {
    {"a healthy receiver: the first setting alone",
     [] {
       sim::add_serial_port(1);
       SendGga(0, 80);
     },
     80,
     {kFirstSetting}},
    {"a line error, then the port open again",
     [] {
       sim::add_serial_port(1);
       SendGga(0, 40);
       At(20, [] { sim::set_serial_fault(1, sim::SerialFault::kRead, true); });
       sim::schedule_at_us(20 * kSecond + kSecond / 10,
                           [] { sim::set_serial_fault(1, sim::SerialFault::kRead, false); });
     },
     40,
     {kFirstSetting, {101, EventLevel::kWarning}, {201, EventLevel::kInformation}, kFirstSetting}},
    {"no such port, then plugged in",
     [] {
       At(30, [] {
         sim::add_serial_port(1);
         SendGga(31, 60);
       });
     },
     60,
     {{102, EventLevel::kWarning}, {202, EventLevel::kInformation}, kFirstSetting}},
    {"a line speed the port refuses, then accepts",
     [] {
       sim::add_serial_port(1);
       sim::set_serial_fault(1, sim::SerialFault::kSetCommState, true);
       SendGga(0, 60);
       At(30, [] { sim::set_serial_fault(1, sim::SerialFault::kSetCommState, false); });
     },
     60,
     {{103, EventLevel::kWarning}, {203, EventLevel::kInformation}, kFirstSetting}},
    {"a silent receiver, then sentences",
     [] {
       sim::add_serial_port(1);
       SendGga(30, 60);
     },
     60,
     {{104, EventLevel::kWarning}, {204, EventLevel::kInformation}, kFirstSetting}},
    {"noise, then sentences",
     [] {
       sim::add_serial_port(1);
       SendNoise(0, 40);
       SendGga(40, 70);
     },
     70,
     {{105, EventLevel::kWarning}, {205, EventLevel::kInformation}, kFirstSetting}},
    {"GNGGA only, then GPGGA",
     [] {
       sim::add_serial_port(1);
       SendGga(0, 40, "GN");
       SendGga(40, 70);
     },
     70,
     {{106, EventLevel::kWarning}, {206, EventLevel::kInformation}, kFirstSetting}},
    {"no fix, then a fix",
     [] {
       sim::add_serial_port(1);
       SendGga(0, 100, "GP", "0");
       SendGga(100, 110);
     },
     110,
     {{107, EventLevel::kWarning}, {207, EventLevel::kInformation}, kFirstSetting}},
    {"settings refused, then made",
     [] {
       sim::add_serial_port(1);
       SendGga(0, 40);
       sim::set_time_always_fails(true);
       At(20, [] { sim::set_time_always_fails(false); });
     },
     40,
     {{108, EventLevel::kError}, {208, EventLevel::kInformation}, kFirstSetting}},
    {"an RMC a year on: its date named once",
     [] {
       sim::add_serial_port(1);
       SendGgaAndRmcAYearOn(0, 40);
     },
     40,
     {kFirstSetting, {112, EventLevel::kWarning}}},
};

TEST(DiagnosticEvents, ServiceModeReportsEachLineAsTheEventOfItsKind) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    StartLink();
    programState.syncIntervalMinutes = 0;
    StartDiagnostics(false);
    row.arrange();
    RunFor(row.runS);

    // Each event but the first setting's is a line of the log, in order.
    const std::vector<std::string> logged = LoggedDiagnostics();
    const std::vector<sim::ReportedEvent>& events = sim::reported_events();
    ASSERT_EQ(events.size(), row.events.size());
    std::size_t line = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].eventId, row.events[i].id) << i;
      EXPECT_EQ(events[i].level, row.events[i].level) << i;
      if (events[i].eventId == kClockSet) {
        EXPECT_EQ(events[i].text.rfind("the clock is set from the receiver (correction ", 0), 0u)
            << events[i].text;
      } else {
        ASSERT_LT(line, logged.size());
        EXPECT_EQ(events[i].text, logged[line++]) << i;
      }
    }
    EXPECT_EQ(line, logged.size());
    // The console shows the settings alone (nobody reads it in service mode).
    EXPECT_EQ(sim::stdout_text().find("COM1"), std::string::npos);
  }
}

TEST(DiagnosticEvents, InteractiveModeWritesNoEvent) {
  StartLink();
  StartDiagnostics(true);
  sim::add_serial_port(1);
  SendGga(30, 60);
  RunFor(60);
  EXPECT_EQ(LoggedDiagnostics().size(), 2u);
  EXPECT_TRUE(sim::reported_events().empty());
}

// A full or missing Application log costs the lines nothing.
TEST(DiagnosticEvents, AnEventLogThatFailsLeavesTheLogLines) {
  StartLink();
  sim::set_event_log_fails(true);
  StartDiagnostics(false);
  sim::add_serial_port(1);
  SendGga(30, 60);
  RunFor(60);
  EXPECT_EQ(LoggedDiagnostics().size(), 2u);
  EXPECT_TRUE(sim::reported_events().empty());
}

}  // namespace
