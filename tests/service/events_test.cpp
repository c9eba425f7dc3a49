// What SvcTockwise writes to the Windows Event Log: each way a service run
// ends gives its own events, in order, each written before the report that
// lets the service process end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sim/sim_windows_event_log.h"
#include "tests/service/service_support.h"

namespace {

using namespace service_test;
using platform::EventLevel;

struct Event {
  EventLevel level;
  std::uint32_t id;
  std::string text;
};

struct Row {
  const char* name;
  std::function<void()> arrange;
  std::vector<Event> events;
};

const std::string kCommandLine = "\"C:\\Program Files\\Tockwise\\Tockwise.exe\" @";
const Event kStarted{EventLevel::kInformation, 1, kCommandLine};
const Event kStopped{EventLevel::kInformation, 5, "a stop was asked for"};

sim::ChildWindow Crashes(std::uint64_t atMs, std::uint32_t exitCode) {
  sim::ChildWindow child = Tockwise();
  child.closesAtMs = atMs;
  child.closeExitCode = exitCode;
  return child;
}

sim::ChildWindow WithoutWindow() {
  sim::ChildWindow child = Tockwise();
  child.opens = false;
  return child;
}

const Row kRows[] = {
    {"stopped on request",
     [] { sim::send_control_at_ms(8000, platform::kServiceControlStop); },
     {kStarted, kStopped}},
    {"stopped at the system's shutdown",
     [] { sim::send_control_at_ms(8000, platform::kServiceControlShutdown); },
     {kStarted, {EventLevel::kInformation, 5, "Windows is shutting down"}}},
    {"Tockwise crashes while the service runs",
     [] { sim::set_child_window(Crashes(7500, 0xC0000005u)); },
     {kStarted, {EventLevel::kError, 3, "its process ended with exit code 0xC0000005"}}},
    {"Tockwise runs a minute without its window",
     [] { sim::set_child_window(WithoutWindow()); },
     {kStarted,
      {EventLevel::kError, 3,
       "its console window titled Tockwise was missing for a minute, so it was stopped"}}},
    {"Tockwise does not answer the stop",
     [] {
       sim::set_child_window(HungChild());
       sim::send_control_at_ms(8000, platform::kServiceControlStop);
     },
     {kStarted, {EventLevel::kWarning, 4, ""}, kStopped}},
    {"InstallPath empty",
     [] { SetInstallPath(""); },
     {{EventLevel::kError, 2,
       "the registry value InstallPath under HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlwick\\Tockwise is "
       "missing, empty or too long; install Tockwise again"}}},
    {"Tockwise.exe missing",
     [] { SetInstallPath("C:\\Elsewhere\\"); },
     {{EventLevel::kError, 2, "\"C:\\Elsewhere\\Tockwise.exe\" @ failed (error 2)"}}},
};

using ServiceEvents = ServiceTest;

TEST_F(ServiceEvents, EachEndOfARunHasItsEvents) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    SetUp();
    row.arrange();
    std::size_t eventsAtStopped = 0;
    sim::set_status_observer([&](const sim::StatusReport& report) {
      if (report.status.dwCurrentState == platform::kServiceStopped) {
        eventsAtStopped = sim::reported_events().size();
      }
    });

    EXPECT_EQ(RunServiceProgram(), 0);

    const std::vector<sim::ReportedEvent>& events = sim::reported_events();
    ASSERT_EQ(events.size(), row.events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].level, row.events[i].level) << i;
      EXPECT_EQ(events[i].eventId, row.events[i].id) << i;
      EXPECT_EQ(events[i].text, row.events[i].text) << i;
    }
    EXPECT_EQ(eventsAtStopped, row.events.size()) << "every event before STOPPED";
  }
}

// A full Application log or a missing source changes nothing of the service.
TEST_F(ServiceEvents, AnEventLogThatFailsChangesNothing) {
  sim::set_event_log_fails(true);
  sim::send_control_at_ms(8000, platform::kServiceControlStop);
  EXPECT_EQ(RunServiceProgram(), 0);
  EXPECT_EQ(Reports().back(), Report(8000, platform::kServiceStopped, 0));
  EXPECT_TRUE(sim::reported_events().empty());
}

}  // namespace
