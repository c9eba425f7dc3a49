// Helpers shared by the tests of SvcTockwise on the simulated platform.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/service_control.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_service_control.h"
#include "service/service.h"

namespace service_test {

constexpr const char* kMarlwickKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlwick";
constexpr const char* kInstallKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlwick\\Tockwise";
constexpr const char* kInstallDirectory = "C:\\Program Files\\Tockwise\\";
constexpr const char* kProgramPath = "C:\\Program Files\\Tockwise\\Tockwise.exe";
constexpr const char* kFlagPath = "C:\\Program Files\\Tockwise\\Shutdown.flg";
// The exit codes of a service that stopped by itself: Windows errors whose
// text the System log's event 7023 shows ("The Tockwise service terminated
// with the following error: ...").
constexpr std::uint32_t kFileNotFound = 2;       // "The system cannot find the file specified."
constexpr std::uint32_t kPathNotFound = 3;       // "The system cannot find the path specified."
constexpr std::uint32_t kAccessDenied = 5;       // "Access is denied."
constexpr std::uint32_t kInvalidHandle = 6;      // "The handle is invalid."
constexpr std::uint32_t kProcessAborted = 1067;  // "The process terminated unexpectedly."
constexpr std::uint32_t kTimeout =
    1460;  // "This operation returned because the timeout period expired."

inline void SetInstallPath(const std::string& directory) {
  sim::set_registry_string(kInstallKey, "InstallPath", directory);
}

inline void SetInstallPathNumber(std::uint32_t number) {
  sim::set_registry_dword(kInstallKey, "InstallPath", number);
}

constexpr std::uint32_t kStopWaitHintMs = 2000;

// "5000 ms RUNNING 0x0": when, the state and the exit code of one report; a
// pending state adds its checkpoint: "7500 ms STOP_PENDING 0x0 #1".
inline std::string Report(std::uint64_t atMs, std::uint32_t state, std::uint32_t exitCode,
                          std::uint32_t checkpoint = 0) {
  const char* name = state == platform::kServiceRunning        ? "RUNNING"
                     : state == platform::kServiceStopped      ? "STOPPED"
                     : state == platform::kServiceStartPending ? "START_PENDING"
                     : state == platform::kServiceStopPending  ? "STOP_PENDING"
                                                               : "?";
  char text[64];
  std::snprintf(text, sizeof text, "%llu ms %s 0x%X", static_cast<unsigned long long>(atMs), name,
                exitCode);
  if (state == platform::kServiceStopPending) {
    char number[16];
    std::snprintf(number, sizeof number, " #%u", checkpoint);
    return std::string(text) + number;
  }
  return text;
}

// A stop request's report: STOP_PENDING, exit code 0, checkpoint 1.
inline std::string StopPending(std::uint64_t atMs, std::uint32_t checkpoint = 1) {
  return Report(atMs, platform::kServiceStopPending, 0, checkpoint);
}

inline std::vector<std::string> Reports() {
  std::vector<std::string> reports;
  for (const sim::StatusReport& report : sim::status_reports()) {
    reports.push_back(Report(report.atUs / 1000, report.status.dwCurrentState,
                             report.status.dwWin32ExitCode, report.status.dwCheckPoint));
  }
  return reports;
}

// What every report carries whatever happened: only the state and the exit
// code change from the first record, and while a stop is pending the
// checkpoint (shown by Report) and the wait hint.
inline void ExpectFixedFields() {
  EXPECT_EQ(sim::reports_with_bad_handle(), 0);
  for (const sim::StatusReport& report : sim::status_reports()) {
    EXPECT_EQ(report.status.dwServiceType, 0x30u);
    EXPECT_EQ(report.status.dwControlsAccepted, 5u);
    EXPECT_EQ(report.status.dwServiceSpecificExitCode, 0u);
    if (report.status.dwCurrentState == platform::kServiceStopPending) {
      EXPECT_EQ(report.status.dwWaitHint, kStopWaitHintMs);
    } else {
      EXPECT_EQ(report.status.dwCheckPoint, 0u);
      EXPECT_EQ(report.status.dwWaitHint, 0u);
    }
  }
}

// A child that behaves as Tockwise does: it looks for the flag file once a
// pass (every pollMs from its start) and ends at the first look that can open
// it.
inline sim::ChildWindow Tockwise(std::uint64_t pollMs = 1000) {
  sim::ChildWindow child;
  child.endsOnFile = kFlagPath;
  child.filePollMs = pollMs;
  return child;
}

// A child that never ends by itself and never sees a flag file.
inline sim::ChildWindow HungChild() {
  return sim::ChildWindow{};
}

inline std::vector<std::uint64_t> LookupTimesMs() {
  std::vector<std::uint64_t> times;
  for (const sim::WindowLookup& lookup : sim::window_lookups()) times.push_back(lookup.atUs / 1000);
  return times;
}

// A fresh service process with Tockwise installed in a folder with a blank;
// its child answers the flag file within a second.
class ServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    StartFresh();
    SetInstallPath(kInstallDirectory);
    sim::set_child_window(Tockwise());
  }
  // The program file in place, the registry still empty.
  static void StartFresh() {
    sim::reset();
    serviceState = ServiceState{};
    sim::write_whole_file(kProgramPath, "MZ");
  }
};

}  // namespace service_test
