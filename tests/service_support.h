// Helpers shared by the tests of SvcTockwise on the simulated platform.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/service.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_service.h"
#include "service/service.h"

namespace service_test {

constexpr const char* kMarlwickKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlwick";
constexpr const char* kInstallKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlwick\\Tockwise";
constexpr const char* kInstallDirectory = "C:\\Program Files\\Tockwise\\";
constexpr const char* kProgramPath = "C:\\Program Files\\Tockwise\\Tockwise.exe";
constexpr const char* kFlagPath = "C:\\Program Files\\Tockwise\\Shutdown.flg";
constexpr std::uint32_t kGone = 0xFFFFFFFFu;

inline void SetInstallPath(const std::string& directory) {
  sim::set_registry_string(kInstallKey, "InstallPath", directory);
}

inline void SetInstallPathNumber(std::uint32_t number) {
  sim::set_registry_dword(kInstallKey, "InstallPath", number);
}

// "5000 ms RUNNING 0x0": when, the state and the exit code of one report.
inline std::string Report(std::uint64_t atMs, std::uint32_t state, std::uint32_t exitCode) {
  const char* name = state == platform::kServiceRunning        ? "RUNNING"
                     : state == platform::kServiceStopped      ? "STOPPED"
                     : state == platform::kServiceStartPending ? "START_PENDING"
                                                               : "?";
  char text[64];
  std::snprintf(text, sizeof text, "%llu ms %s 0x%X", static_cast<unsigned long long>(atMs), name,
                exitCode);
  return text;
}

inline std::vector<std::string> Reports() {
  std::vector<std::string> reports;
  for (const sim::StatusReport& report : sim::status_reports()) {
    reports.push_back(
        Report(report.atUs / 1000, report.status.dwCurrentState, report.status.dwWin32ExitCode));
  }
  return reports;
}

// What every report carries whatever happened: only the state and the exit
// code ever change from the first record.
inline void ExpectFixedFields() {
  EXPECT_EQ(sim::reports_with_bad_handle(), 0);
  for (const sim::StatusReport& report : sim::status_reports()) {
    EXPECT_EQ(report.status.dwServiceType, 0x30u);
    EXPECT_EQ(report.status.dwControlsAccepted, 5u);
    EXPECT_EQ(report.status.dwServiceSpecificExitCode, 0u);
    EXPECT_EQ(report.status.dwCheckPoint, 0u);
    EXPECT_EQ(report.status.dwWaitHint, 0u);
  }
}

inline std::vector<std::uint64_t> LookupTimesMs() {
  std::vector<std::uint64_t> times;
  for (const sim::WindowLookup& lookup : sim::window_lookups()) times.push_back(lookup.atUs / 1000);
  return times;
}

// A fresh service process with Tockwise installed in a folder with a blank.
class ServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    StartFresh();
    SetInstallPath(kInstallDirectory);
  }
  // The program file in place, the registry still empty.
  static void StartFresh() {
    sim::reset();
    serviceState = ServiceState{};
    sim::write_whole_file(kProgramPath, "MZ");
  }
};

}  // namespace service_test
