// Services: the dispatcher, the control handler and status reports.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace platform {

// The service's main function: an argument count and vector, no result.
using ServiceMainFunction = void (*)(std::uint32_t argc, char** argv);
// The plain control handler: the control code, no result.
using ServiceHandlerFunction = void (*)(std::uint32_t control);

// One row of the service table (SERVICE_TABLE_ENTRYA); the table ends with a
// row whose name is null.
struct ServiceTableEntry {
  const char* lpServiceName;
  ServiceMainFunction lpServiceProc;
};

// StartServiceCtrlDispatcherA: stays in the call while the table's services
// run and returns after they stopped; fails at once when the process was not
// started by the service control manager. At most kMaxServices rows.
constexpr int kMaxServices = 4;
bool start_service_dispatcher(const ServiceTableEntry* table);

// RegisterServiceCtrlHandlerA: the status handle, kNullHandle on failure.
Handle register_service_handler(const char* serviceName, ServiceHandlerFunction handler);

// SERVICE_STATUS, member for member.
struct ServiceStatus {
  std::uint32_t dwServiceType;
  std::uint32_t dwCurrentState;
  std::uint32_t dwControlsAccepted;
  std::uint32_t dwWin32ExitCode;
  std::uint32_t dwServiceSpecificExitCode;
  std::uint32_t dwCheckPoint;
  std::uint32_t dwWaitHint;
};

// SetServiceStatus.
bool set_service_status(Handle statusHandle, const ServiceStatus& status);

// What the service control manager does when the service fails: it starts
// the service again after restartDelayMs, at most `restarts` times in a row
// (after that it leaves it stopped), and counts the failures from 0 again
// after resetSeconds without one. A stop with an error exit code counts as a
// failure, as a crash does.
struct RestartPolicy {
  std::uint32_t restarts;
  std::uint32_t restartDelayMs;
  std::uint32_t resetSeconds;
};
constexpr std::uint32_t kMaxRestarts = 3;

// ChangeServiceConfig2A with the failure actions, then with the flag that
// makes a non-zero exit code count: false when either could not be set (the
// service's own configuration needs LocalSystem or an administrator).
bool set_restart_policy(const char* serviceName, const RestartPolicy& policy);

// QueryServiceConfig2A with the failure actions: anySet tells whether the
// service has any (an administrator's recovery settings, or those set at an
// earlier start). False when they could not be read.
bool restart_policy_present(const char* serviceName, bool& anySet);

constexpr std::uint32_t kServiceWin32OwnProcess = 0x10u;
constexpr std::uint32_t kServiceWin32ShareProcess = 0x20u;
constexpr std::uint32_t kServiceWin32 = kServiceWin32OwnProcess | kServiceWin32ShareProcess;

constexpr std::uint32_t kServiceStopped = 1;
constexpr std::uint32_t kServiceStartPending = 2;
constexpr std::uint32_t kServiceStopPending = 3;
constexpr std::uint32_t kServiceRunning = 4;

constexpr std::uint32_t kServiceAcceptStop = 0x1u;
constexpr std::uint32_t kServiceAcceptShutdown = 0x4u;

constexpr std::uint32_t kServiceControlStop = 1;
constexpr std::uint32_t kServiceControlPause = 2;
constexpr std::uint32_t kServiceControlContinue = 3;
constexpr std::uint32_t kServiceControlInterrogate = 4;
constexpr std::uint32_t kServiceControlShutdown = 5;
constexpr std::uint32_t kServiceControlParamChange = 6;

constexpr std::uint32_t kNoError = 0;

}  // namespace platform
