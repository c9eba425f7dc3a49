// A stop or shutdown: the service reports STOP_PENDING at once, waits for its
// child to answer the flag file (ending it after 10 s) and only then reports
// STOPPED, on the simulated service manager and clock.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "events/event_ids.h"
#include "platform/sim/sim_windows_event_log.h"
#include "tests/service/service_support.h"

namespace {

using namespace service_test;
using platform::kServiceRunning;
using platform::kServiceStopped;

constexpr std::uint32_t kStop = platform::kServiceControlStop;
constexpr std::uint32_t kShutdown = platform::kServiceControlShutdown;
constexpr std::uint32_t kInterrogate = platform::kServiceControlInterrogate;

struct Control {
  std::uint64_t atMs;
  std::uint32_t code;
};

struct StopRow {
  const char* name;
  sim::ChildWindow child;
  std::function<void()> arrange;  // at 3000 ms, while the child runs
  std::vector<Control> controls;
  std::vector<std::string> reports;
  std::uint64_t childEndsMs;
  bool terminated;
  std::vector<std::uint64_t> lookupsMs;
};

sim::ChildWindow EndsAt(std::uint64_t ms) {
  sim::ChildWindow child = Tockwise();
  child.closesAtMs = ms;
  return child;
}

// Another program holds the flag file open without sharing: neither the
// service nor the child can open it.
void HoldFlagFile() {
  sim::write_whole_file(kFlagPath, "");
  sim::open_as_other_process(kFlagPath, platform::kGenericRead | platform::kGenericWrite, 0);
}

void RemoveInstallFolder() {
  sim::remove_directory(kInstallDirectory);
}

// STOP_PENDING reports with checkpoints first..last, one a second from atMs.
std::vector<std::string> Checkpoints(std::uint64_t atMs, std::uint32_t first, std::uint32_t last) {
  std::vector<std::string> reports;
  for (std::uint32_t checkpoint = first; checkpoint <= last; ++checkpoint) {
    reports.push_back(StopPending(atMs + (checkpoint - first) * 1000, checkpoint));
  }
  return reports;
}

std::vector<std::string> Join(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

const std::string kRunning = Report(0, kServiceRunning, 0);

std::string Stopped(std::uint64_t atMs) {
  return Report(atMs, kServiceStopped, 0);
}

using ServiceStop = ServiceTest;

TEST_F(ServiceStop, ReportsStoppedOnlyOnceTheChildHasEnded) {
  const StopRow rows[] = {
      {"the child answers the flag file at its next look",
       Tockwise(1000),
       nullptr,
       {{7500, kStop}},
       {kRunning, StopPending(7500), Stopped(8000)},
       8000,
       false,
       {5000, 6000, 7000}},
      {"a long pass: the checkpoint rises each second until the child ends",
       Tockwise(3000),
       nullptr,
       {{6100, kStop}},
       Join({kRunning}, Join(Checkpoints(6100, 1, 3), {Stopped(9000)})),
       9000,
       false,
       {5000, 6000}},
      {"shutdown waits like stop",
       Tockwise(3000),
       nullptr,
       {{6100, kShutdown}},
       Join({kRunning}, Join(Checkpoints(6100, 1, 3), {Stopped(9000)})),
       9000,
       false,
       {5000, 6000}},
      {"a child that never ends is terminated 10 s after the request",
       HungChild(),
       nullptr,
       {{7500, kStop}},
       Join({kRunning}, Join(Checkpoints(7500, 1, 10), {Stopped(17500)})),
       17500,
       true,
       {5000, 6000, 7000}},
      {"a stop during the first 5000 ms is taken up at once",
       HungChild(),
       nullptr,
       {{2500, kStop}},
       Join({kRunning}, Join(Checkpoints(2500, 1, 10), {Stopped(12500)})),
       12500,
       true,
       {}},
      {"flag file held open by another program: the child never sees it",
       Tockwise(1000),
       HoldFlagFile,
       {{7500, kStop}},
       Join({kRunning}, Join(Checkpoints(7500, 1, 10), {Stopped(17500)})),
       17500,
       true,
       {5000, 6000, 7000}},
      {"install folder gone: no flag file can be made",
       Tockwise(1000),
       RemoveInstallFolder,
       {{7500, kStop}},
       Join({kRunning}, Join(Checkpoints(7500, 1, 10), {Stopped(17500)})),
       17500,
       true,
       {5000, 6000, 7000}},
      {"the child already gone, its window not yet missed",
       EndsAt(7300),
       nullptr,
       {{7500, kStop}},
       {kRunning, StopPending(7500), Stopped(7500)},
       7300,
       false,
       {5000, 6000, 7000}},
      {"interrogate, a second stop and a shutdown while pending report it unchanged",
       Tockwise(3000),
       nullptr,
       {{6100, kStop}, {6600, kInterrogate}, {7300, kStop}, {7600, kShutdown}},
       {kRunning, StopPending(6100, 1), StopPending(6600, 1), StopPending(7100, 2),
        StopPending(7300, 2), StopPending(7600, 2), StopPending(8100, 3), Stopped(9000)},
       9000,
       false,
       {5000, 6000}},
  };
  for (const StopRow& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    sim::set_child_window(row.child);
    if (row.arrange) sim::schedule_at_us(3000 * 1000, row.arrange);
    for (const Control& control : row.controls) sim::send_control_at_ms(control.atMs, control.code);
    bool childRanWhenStopped = false;
    sim::set_status_observer([&](const sim::StatusReport& report) {
      if (report.status.dwCurrentState != kServiceStopped) return;
      childRanWhenStopped =
          sim::child_end(sim::process_launches().at(0).process).atUs > report.atUs;
    });

    EXPECT_EQ(RunServiceProgram(), 0);

    EXPECT_EQ(Reports(), row.reports);
    ExpectFixedFields();
    EXPECT_FALSE(childRanWhenStopped);
    ASSERT_EQ(sim::process_launches().size(), 1u);
    const sim::ProcessLaunch& launch = sim::process_launches()[0];
    const sim::ChildEnd end = sim::child_end(launch.process);
    EXPECT_EQ(end.atUs, row.childEndsMs * 1000);
    EXPECT_EQ(end.terminated, row.terminated);
    EXPECT_EQ(end.exitCode, row.terminated ? 1u : 0u);
    EXPECT_EQ(LookupTimesMs(), row.lookupsMs);
    EXPECT_EQ(sim::service_main_returned_us(), sim::status_reports().back().atUs)
        << "the service main ends with its report";
    EXPECT_FALSE(sim::process_handle_open(launch.process));
  }
}

// The child ends by itself and a stop comes in while the service notes that
// end: the stop has won, and STOPPED carries its 0, not "Tockwise gone".
TEST_F(ServiceStop, AStopThatWonIsNotOverwrittenByTheChildsEnd) {
  sim::set_child_window(EndsAt(7300));
  sim::set_event_observer([](const sim::ReportedEvent& event) {
    if (event.eventId == events::kChildGone) sim::send_control_now(kStop);
  });

  EXPECT_EQ(RunServiceProgram(), 0);

  EXPECT_EQ(Reports(), (std::vector<std::string>{kRunning, StopPending(8000), Stopped(8000)}));
  ExpectFixedFields();
  EXPECT_EQ(sim::service_main_returned_us(), sim::status_reports().back().atUs);
}

// A window that vanishes for a moment at the start and comes back gets its
// whole minute again when it vanishes an hour later.
TEST_F(ServiceStop, TheWindowsGraceStartsAgainWhenItComesBack) {
  constexpr std::uint64_t kHourMs = 3600000;
  sim::ChildWindow child = Tockwise();
  child.opens = false;
  sim::set_child_window(child);
  int window = 0;
  sim::schedule_at_us(7500 * 1000, [&window] { window = sim::open_window("Tockwise"); });
  sim::schedule_at_us((kHourMs + 500) * 1000, [&window] { sim::close_window(window); });

  EXPECT_EQ(RunServiceProgram(), 0);

  // Missing at the look at 3601000 ms; the minute ends at the look 60 s on.
  EXPECT_EQ(Reports(),
            (std::vector<std::string>{kRunning, StopPending(kHourMs + 61000),
                                      Report(kHourMs + 62000, kServiceStopped, kTimeout)}));
  ExpectFixedFields();
}

}  // namespace
