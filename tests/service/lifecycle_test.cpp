// The service's status reports and its watch over the child's window, run
// on the simulated service manager and clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/service/service_support.h"

namespace {

using namespace service_test;
using platform::kServiceRunning;
using platform::kServiceStopped;

struct Control {
  std::uint64_t atMs;
  std::uint32_t code;
};

constexpr std::uint32_t kStop = platform::kServiceControlStop;
constexpr std::uint32_t kShutdown = platform::kServiceControlShutdown;
constexpr std::uint32_t kInterrogate = platform::kServiceControlInterrogate;
constexpr std::uint32_t kPause = platform::kServiceControlPause;
constexpr std::uint32_t kUserCode = 128;  // a code the service never announced

struct LifecycleRow {
  const char* name;
  sim::ChildWindow childWindow;
  bool otherTockwiseWindow;  // a second Tockwise, started by hand
  std::vector<Control> controls;
  std::vector<std::string> reports;
  std::vector<std::uint64_t> lookupsMs;
  std::uint64_t mainEndsMs;
  std::uint64_t stopWhileLookingAtMs = 0;  // a stop comes in during the lookup at this time
};

sim::ChildWindow ClosesAt(std::uint64_t ms) {
  sim::ChildWindow window = Tockwise();
  window.closesAtMs = ms;
  return window;
}

sim::ChildWindow OpensAt(std::uint64_t ms) {
  sim::ChildWindow window = Tockwise();
  window.opensAtMs = ms;
  return window;
}

// A child that runs without ever showing its window.
sim::ChildWindow Windowless(sim::ChildWindow window) {
  window.opens = false;
  return window;
}

// The looks for the window, one a second from firstMs to lastMs.
std::vector<std::uint64_t> Looks(std::uint64_t firstMs, std::uint64_t lastMs) {
  std::vector<std::uint64_t> times;
  for (std::uint64_t ms = firstMs; ms <= lastMs; ms += 1000) times.push_back(ms);
  return times;
}

// STOP_PENDING reports with checkpoints 1..last, one a second from atMs.
std::vector<std::string> Pending(std::uint64_t atMs, std::uint32_t last) {
  std::vector<std::string> reports;
  for (std::uint32_t checkpoint = 1; checkpoint <= last; ++checkpoint) {
    reports.push_back(StopPending(atMs + (checkpoint - 1) * 1000, checkpoint));
  }
  return reports;
}

std::vector<std::string> Join(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

const std::string kRunning = Report(0, kServiceRunning, 0);

using ServiceLifecycle = ServiceTest;

TEST_F(ServiceLifecycle, ReportsAndLooksInTime) {
  const LifecycleRow rows[] = {
      {"stop while running: the loop ends at once, the child at its next look",
       Tockwise(),
       false,
       {{7500, kStop}},
       {Report(0, kServiceRunning, 0), StopPending(7500), Report(8000, kServiceStopped, 0)},
       {5000, 6000, 7000},
       8000},
      {"shutdown is answered like stop",
       Tockwise(),
       false,
       {{7500, kShutdown}},
       {Report(0, kServiceRunning, 0), StopPending(7500), Report(8000, kServiceStopped, 0)},
       {5000, 6000, 7000},
       8000},
      {"stop during the first 5000 ms: no look at all",
       Tockwise(),
       false,
       {{2500, kStop}},
       {Report(0, kServiceRunning, 0), StopPending(2500), Report(3000, kServiceStopped, 0)},
       {},
       3000},
      {"the window goes: noticed at the next look",
       ClosesAt(7300),
       false,
       {},
       {Report(0, kServiceRunning, 0), Report(8000, kServiceStopped, kProcessAborted)},
       {5000, 6000, 7000},  // the ended process is found first, without a lookup
       8000},
      {"the child ends at once: noticed at the first look, not before",
       ClosesAt(10),
       false,
       {},
       {Report(0, kServiceRunning, 0), Report(5000, kServiceStopped, kProcessAborted)},
       {},
       5000},
      {"a child that sets its title after the first look runs on",
       OpensAt(5500),
       false,
       {{9500, kStop}},
       {kRunning, StopPending(9500), Report(10000, kServiceStopped, 0)},
       Looks(5000, 9000),
       10000},
      {"a window found just before a minute without it keeps the child",
       OpensAt(64500),
       false,
       {{66500, kStop}},
       {kRunning, StopPending(66500), Report(67000, kServiceStopped, 0)},
       Looks(5000, 66000),
       67000},
      {"no window for a minute: the child is asked to stop, then the service stops failed",
       Windowless(Tockwise()),
       false,
       {},
       {kRunning, StopPending(65000), Report(66000, kServiceStopped, kTimeout)},
       Looks(5000, 65000),
       66000},
      {"no window for a minute and no answer: the child is ended by force 10 s later",
       Windowless(HungChild()),
       false,
       {},
       Join(Join({kRunning}, Pending(65000, 10)), {Report(75000, kServiceStopped, kTimeout)}),
       Looks(5000, 65000),
       75000},
      {"a stop while the window is looked up and found missing waits for the child",
       Windowless(Tockwise()),
       false,
       {},
       {kRunning, StopPending(7000), Report(8000, kServiceStopped, 0)},
       Looks(5000, 7000),
       8000,
       7000},
      {"a stop during the look that ends the minute without a window wins",
       Windowless(Tockwise()),
       false,
       {},
       {kRunning, StopPending(65000), Report(66000, kServiceStopped, 0)},
       Looks(5000, 65000),
       66000,
       65000},
      {"interrogate and codes never announced report the record unchanged",
       Tockwise(),
       false,
       {{1000, kInterrogate}, {2500, kUserCode}, {6500, kPause}, {8200, kStop}},
       {Report(0, kServiceRunning, 0), Report(1000, kServiceRunning, 0),
        Report(2500, kServiceRunning, 0), Report(6500, kServiceRunning, 0), StopPending(8200),
        Report(9000, kServiceStopped, 0)},
       {5000, 6000, 7000, 8000},
       9000},
      {"another window titled Tockwise does not hide a child that ended",
       ClosesAt(5500),
       true,
       {{9500, kStop}},
       {kRunning, Report(6000, kServiceStopped, kProcessAborted)},
       {5000},
       6000},
  };
  for (const LifecycleRow& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    sim::set_child_window(row.childWindow);
    if (row.otherTockwiseWindow) sim::open_window("Tockwise");
    for (const Control& control : row.controls) sim::send_control_at_ms(control.atMs, control.code);
    sim::set_window_lookup_observer([&](const sim::WindowLookup& lookup) {
      if (lookup.atUs == row.stopWhileLookingAtMs * 1000) sim::send_control_now(kStop);
    });
    bool childRanWhenStopped = false;
    sim::set_status_observer([&](const sim::StatusReport& report) {
      if (report.status.dwCurrentState != kServiceStopped) return;
      childRanWhenStopped =
          sim::child_end(sim::process_launches().at(0).process).atUs > report.atUs;
    });

    EXPECT_EQ(RunServiceProgram(), 0);

    EXPECT_FALSE(childRanWhenStopped) << "STOPPED only once the child has ended";
    EXPECT_EQ(Reports(), row.reports);
    ExpectFixedFields();
    EXPECT_EQ(LookupTimesMs(), row.lookupsMs);
    for (const sim::WindowLookup& lookup : sim::window_lookups()) {
      EXPECT_TRUE(lookup.classNull);
      EXPECT_EQ(lookup.title, "Tockwise");
    }
    EXPECT_EQ(sim::service_main_returned_us(), row.mainEndsMs * 1000);
    EXPECT_EQ(sim::process_launches().size(), 1u) << "one child per run, never restarted";
  }
}

// The service main ends with its report that the window went; a request the
// manager's thread brings in before the process ends changes nothing.
TEST_F(ServiceLifecycle, RequestsAfterTheWindowWentReportTheStoppedRecord) {
  for (const std::uint32_t code : {kInterrogate, kStop, kShutdown}) {
    SCOPED_TRACE(code);
    SetUp();
    sim::set_child_window(ClosesAt(5500));
    RunServiceProgram();
    ASSERT_EQ(sim::service_main_returned_us(), 6000u * 1000);

    ServiceControlHandler(code);

    EXPECT_EQ(Reports(),
              (std::vector<std::string>{Report(0, kServiceRunning, 0),
                                        Report(6000, kServiceStopped, kProcessAborted),
                                        Report(6000, kServiceStopped, kProcessAborted)}));
    ExpectFixedFields();
    EXPECT_FALSE(sim::file_exists(kFlagPath));
  }
}

TEST_F(ServiceLifecycle, RunsTheOneServiceOfItsTable) {
  sim::send_control_at_ms(6000, kStop);
  EXPECT_EQ(RunServiceProgram(), 0);
  EXPECT_EQ(sim::dispatcher_calls(), 1);
  EXPECT_EQ(sim::service_table_names(), std::vector<std::string>{"SvcTockwise"});
  EXPECT_TRUE(sim::service_table_terminated());
  EXPECT_EQ(sim::handler_registrations(), std::vector<std::string>{"SvcTockwise"});
}

// Started from a command prompt: the dispatcher fails at once.
TEST_F(ServiceLifecycle, WithoutTheManagerEndsAtOnceTouchingNothing) {
  sim::set_dispatcher_fails(true);
  sim::write_whole_file(kFlagPath, "left over");
  EXPECT_EQ(RunServiceProgram(), 0);
  EXPECT_EQ(sim::dispatcher_calls(), 1);
  EXPECT_TRUE(sim::handler_registrations().empty());
  EXPECT_TRUE(sim::status_reports().empty());
  EXPECT_TRUE(sim::process_launches().empty());
  EXPECT_EQ(sim::read_whole_file(kFlagPath), "left over");
  EXPECT_EQ(sim::now_us(), 0u);
  EXPECT_EQ(sim::stdout_text(), "");
}

TEST_F(ServiceLifecycle, FailedRegistrationReportsNothingAndStartsNothing) {
  sim::set_handler_registration_fails(true);
  sim::write_whole_file(kFlagPath, "left over");
  EXPECT_EQ(RunServiceProgram(), 0);
  EXPECT_EQ(sim::handler_registrations(), std::vector<std::string>{"SvcTockwise"});
  EXPECT_TRUE(sim::status_reports().empty());
  EXPECT_EQ(sim::reports_with_bad_handle(), 0);
  EXPECT_TRUE(sim::process_launches().empty());
  EXPECT_EQ(sim::startup_info_requests(), 0);
  EXPECT_EQ(sim::read_whole_file(kFlagPath), "left over");
  EXPECT_TRUE(sim::window_lookups().empty());
  EXPECT_EQ(sim::service_main_returned_us(), 0u);
}

TEST_F(ServiceLifecycle, FailedLaunchStopsWithTheErrorCode) {
  sim::set_create_process_fails(true);
  sim::write_whole_file(kFlagPath, "left over");
  EXPECT_EQ(RunServiceProgram(), 0);
  EXPECT_EQ(Reports(), std::vector<std::string>{Report(0, kServiceStopped, kAccessDenied)});
  ExpectFixedFields();
  ASSERT_EQ(sim::process_launches().size(), 1u);
  EXPECT_FALSE(sim::file_exists(kFlagPath)) << "deleted before the launch was tried";
  EXPECT_TRUE(sim::window_lookups().empty());
  EXPECT_EQ(sim::service_main_returned_us(), 0u);
}

}  // namespace
