// The service's status reports and its watch over the child's window, run
// on the simulated service manager and clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/service_support.h"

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
       {Report(0, kServiceRunning, 0), Report(8000, kServiceStopped, kGone)},
       {5000, 6000, 7000, 8000},
       8000},
      {"the child ends at once: noticed at the first look, not before",
       ClosesAt(10),
       false,
       {},
       {Report(0, kServiceRunning, 0), Report(5000, kServiceStopped, kGone)},
       {5000},
       5000},
      {"a child without its title at 5000 ms is taken for gone",
       OpensAt(5500),
       false,
       {},
       {Report(0, kServiceRunning, 0), Report(5000, kServiceStopped, kGone)},
       {5000},
       5000},
      {"interrogate and codes never announced report the record unchanged",
       Tockwise(),
       false,
       {{1000, kInterrogate}, {2500, kUserCode}, {6500, kPause}, {8200, kStop}},
       {Report(0, kServiceRunning, 0), Report(1000, kServiceRunning, 0),
        Report(2500, kServiceRunning, 0), Report(6500, kServiceRunning, 0), StopPending(8200),
        Report(9000, kServiceStopped, 0)},
       {5000, 6000, 7000, 8000},
       9000},
      {"another window titled Tockwise keeps the loop content",
       ClosesAt(5500),
       true,
       {{9500, kStop}},
       {Report(0, kServiceRunning, 0), StopPending(9500), Report(9500, kServiceStopped, 0)},
       {5000, 6000, 7000, 8000, 9000},
       9500},
  };
  for (const LifecycleRow& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    sim::set_child_window(row.childWindow);
    if (row.otherTockwiseWindow) sim::open_window("Tockwise");
    for (const Control& control : row.controls) sim::send_control_at_ms(control.atMs, control.code);

    EXPECT_EQ(RunServiceProgram(), 0);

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

    EXPECT_EQ(Reports(), (std::vector<std::string>{Report(0, kServiceRunning, 0),
                                                   Report(6000, kServiceStopped, kGone),
                                                   Report(6000, kServiceStopped, kGone)}));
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
  EXPECT_EQ(Reports(), std::vector<std::string>{Report(0, kServiceStopped, kGone)});
  ExpectFixedFields();
  ASSERT_EQ(sim::process_launches().size(), 1u);
  EXPECT_FALSE(sim::file_exists(kFlagPath)) << "deleted before the launch was tried";
  EXPECT_TRUE(sim::window_lookups().empty());
  EXPECT_EQ(sim::service_main_returned_us(), 0u);
}

}  // namespace
