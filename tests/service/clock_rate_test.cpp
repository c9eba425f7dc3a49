// The service hands the clock's rate back once its Tockwise has ended, so that
// a Tockwise that died while steering the clock leaves no wrong rate behind;
// a rate the Windows Time service keeps, or none, is left alone.
#include <gtest/gtest.h>

#include "platform/clock_adjustment.h"
#include "platform/sim/sim_clock_adjustment.h"
#include "platform/sim/sim_time_rights.h"
#include "tests/service/service_support.h"

namespace {

using namespace service_test;

constexpr std::uint32_t kSteeredAdjustment = 156260;  // +64 ppm
constexpr std::uint32_t kAccessViolation = 0xC0000005;

using ServiceClockRate = ServiceTest;

TEST_F(ServiceClockRate, HandsBackARateLeftBehind) {
  struct Row {
    const char* name;
    bool steered;      // the child left a rate in force
    bool timeService;  // the Windows Time service runs
    bool crashes;      // the child dies at 8000 ms; else the service is stopped
    bool hung;         // the child does not answer the flag file
    bool handedBack;
  } const rows[] = {
      {"a crashed Tockwise's rate", true, false, true, false, true},
      {"a hung Tockwise ended by force", true, false, false, true, true},
      {"the Windows Time service's rate", true, true, true, false, false},
      {"no rate in force", false, false, true, false, false},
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
    if (row.steered) platform::set_clock_adjustment(kSteeredAdjustment, false);
    if (row.timeService) sim::set_time_service_state(platform::TimeServiceState::kRunning);
    if (!row.crashes) sim::send_control_at_ms(7500, platform::kServiceControlStop);
    const int callsBefore = sim::clock_adjustment_calls();

    RunServiceProgram();

    EXPECT_EQ(sim::clock_adjustment().disabled, !row.steered || row.handedBack);
    EXPECT_EQ(sim::clock_adjustment_calls() - callsBefore, row.handedBack ? 1 : 0);
  }
}

}  // namespace
