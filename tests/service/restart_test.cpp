// A service process that dies (a crash, or ended from Task Manager) leaves no
// Tockwise running: the manager's recovery starts the service again a minute
// later, and a Tockwise left over would hold the port and the log beside the
// new one. On the simulated service manager and clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/service/service_support.h"

namespace {

using namespace service_test;
using platform::kServiceRunning;
using platform::kServiceStopped;

constexpr std::uint64_t kDiesAtMs = 8000;
constexpr std::uint64_t kRestartAfterMs = 60000;  // the recovery policy's delay

using ServiceRestart = ServiceTest;

TEST_F(ServiceRestart, ADeadServiceTakesItsTockwiseWithIt) {
  sim::end_service_process_at_ms(kDiesAtMs);
  EXPECT_THROW(RunServiceProgram(), sim::ServiceProcessEnded);

  ASSERT_EQ(sim::process_launches().size(), 1u);
  const sim::ChildEnd first = sim::child_end(sim::process_launches()[0].process);
  EXPECT_EQ(first.atUs, kDiesAtMs * 1000) << "ended with the service process";
  EXPECT_TRUE(first.terminated);
  EXPECT_EQ(sim::children_running(), 0);

  // The manager starts the service again: a fresh process.
  serviceState = ServiceState{};
  sim::advance_ms(kRestartAfterMs);
  int runningAfterLaunch = 0;
  sim::set_launch_observer(
      [&](const sim::ProcessLaunch&) { runningAfterLaunch = sim::children_running(); });
  const std::uint64_t startMs = sim::now_us() / 1000;
  sim::send_control_at_ms(startMs + 7500, platform::kServiceControlStop);

  EXPECT_EQ(RunServiceProgram(), 0);

  ASSERT_EQ(sim::process_launches().size(), 2u);
  EXPECT_EQ(runningAfterLaunch, 1) << "the new Tockwise alone";
  const std::vector<std::string> reports = Reports();
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.back(), Report(startMs + 8000, kServiceStopped, 0));
  EXPECT_EQ(sim::children_running(), 0);
}

// Where no job can be made (a system that allows no nested job), the service
// runs as it did before it held its child in one.
TEST_F(ServiceRestart, WithoutAJobTheChildStillRuns) {
  sim::set_job_creation_fails(true);
  sim::send_control_at_ms(7500, platform::kServiceControlStop);

  EXPECT_EQ(RunServiceProgram(), 0);

  EXPECT_EQ(Reports(), (std::vector<std::string>{Report(0, kServiceRunning, 0), StopPending(7500),
                                                 Report(8000, kServiceStopped, 0)}));
  ASSERT_EQ(sim::process_launches().size(), 1u);
  EXPECT_FALSE(sim::child_end(sim::process_launches()[0].process).terminated);
  EXPECT_TRUE(sim::child_started(sim::process_launches()[0].process)) << "resumed all the same";
  EXPECT_EQ(sim::open_handle_count(), 1) << "only the status handle is left";
}

// The child is created suspended and resumed once in its job: not a moment of
// it runs where the service's death would not take it along.
TEST_F(ServiceRestart, TheChildRunsOnlyInsideItsJob) {
  sim::send_control_at_ms(7500, platform::kServiceControlStop);

  EXPECT_EQ(RunServiceProgram(), 0);

  ASSERT_EQ(sim::process_launches().size(), 1u);
  EXPECT_TRUE(sim::child_started_in_job(sim::process_launches()[0].process));
  EXPECT_EQ(Reports().back(), Report(8000, kServiceStopped, 0));
}

// A child that cannot be resumed would never run: it is ended, its handles
// closed, and the service stops as on a failed launch.
TEST_F(ServiceRestart, AChildThatCannotBeResumedIsEndedAndTheLaunchFails) {
  sim::set_resume_fails(true);
  sim::send_control_at_ms(7500, platform::kServiceControlStop);  // ends a run that went on

  EXPECT_EQ(RunServiceProgram(), 0);

  EXPECT_EQ(Reports(), std::vector<std::string>{Report(0, kServiceStopped, kInvalidHandle)});
  ASSERT_EQ(sim::process_launches().size(), 1u);
  const sim::ChildEnd end = sim::child_end(sim::process_launches()[0].process);
  EXPECT_TRUE(end.terminated);
  EXPECT_FALSE(sim::child_started(sim::process_launches()[0].process));
  EXPECT_EQ(sim::children_running(), 0);
  EXPECT_EQ(sim::open_handle_count(), 1) << "only the status handle is left";
  EXPECT_TRUE(sim::window_lookups().empty());
}

// The service sets its own recovery at its start where it has none, before
// Tockwise starts: the manager restarts it a minute after a failure, twice,
// and a day without failures clears the count. The same whether it was
// installed from the zip or the package. An administrator's own recovery
// settings stay, also where they cannot be read; where the policy cannot be
// set the service runs all the same.
TEST_F(ServiceRestart, TheServiceSetsItsRestartPolicyOnlyWhereNoneIsSet) {
  struct Row {
    const char* name;
    bool present;    // recovery settings there before the start
    bool readFails;  // they cannot be read
    bool setFails;
    int starts;
    std::size_t calls;  // of set_restart_policy, over all the starts
  } rows[] = {
      {"none set: set before Tockwise starts", false, false, false, 1, 1},
      {"a second start keeps what the first set", false, false, false, 2, 1},
      {"an administrator's settings stay", true, false, false, 1, 0},
      {"settings that cannot be read stay as they are", false, true, false, 1, 0},
      {"the policy cannot be set: the service runs all the same", false, false, true, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    sim::set_restart_policy_present(row.present);
    sim::set_restart_policy_read_fails(row.readFails);
    sim::set_restart_policy_fails(row.setFails);
    for (int start = 0; start < row.starts; ++start) {
      serviceState = ServiceState{};
      const std::uint64_t startMs = sim::now_us() / 1000;
      sim::send_control_at_ms(startMs + 7500, platform::kServiceControlStop);
      EXPECT_EQ(RunServiceProgram(), 0);
      EXPECT_EQ(Reports().back(), Report(startMs + 8000, kServiceStopped, 0));
    }

    ASSERT_EQ(sim::restart_policy_calls().size(), row.calls);
    if (row.calls == 0) continue;
    const sim::RestartPolicyCall& call = sim::restart_policy_calls()[0];
    EXPECT_EQ(call.serviceName, "SvcTockwise");
    EXPECT_EQ(call.policy.restarts, 2u);
    EXPECT_EQ(call.policy.restartDelayMs, kRestartAfterMs);
    EXPECT_EQ(call.policy.resetSeconds, 86400u);
    ASSERT_FALSE(sim::process_launches().empty());
    EXPECT_LE(call.atUs, sim::process_launches()[0].atUs) << "set before Tockwise starts";
  }
}

}  // namespace
