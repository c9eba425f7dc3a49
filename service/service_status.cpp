// The service's status record and its reports.
#include "service/service_status.h"

#include <mutex>

#include "platform/files.h"
#include "service/service.h"

namespace {

// A stop reports STOP_PENDING and raises the checkpoint after each second the
// child still runs; the wait hint allows twice that, room for a busy machine.
constexpr std::uint32_t kStopWaitHintMs = 2000;

// Held over each change of the status record and the report that follows.
std::mutex statusLock;

// The lock is held by the caller.
void Report() {
  platform::set_service_status(serviceState.statusHandle, serviceState.status);
}

// The lock is held by the caller.
bool Running() {
  return serviceState.status.dwCurrentState == platform::kServiceRunning;
}

// The lock is held by the caller.
void SetStopped(std::uint32_t exitCode) {
  serviceState.status.dwCurrentState = platform::kServiceStopped;
  serviceState.status.dwWin32ExitCode = exitCode;
  serviceState.status.dwCheckPoint = 0;
  serviceState.status.dwWaitHint = 0;
  Report();
}

// The child polls for this file and ends when it can open it.
void CreateFlagFile() {
  const platform::Handle file =
      platform::create_file(serviceState.flagPath, platform::kGenericWrite, 0,
                            platform::kCreateAlways, platform::kFileAttributeNormal);
  if (file != platform::kInvalidHandle) platform::close_handle(file);
}

}  // namespace

bool RegisterHandler() {
  std::lock_guard<std::mutex> guard(statusLock);
  serviceState.status = platform::ServiceStatus{};
  serviceState.status.dwServiceType = platform::kServiceWin32;
  serviceState.status.dwCurrentState = platform::kServiceStartPending;
  serviceState.status.dwControlsAccepted =
      platform::kServiceAcceptStop | platform::kServiceAcceptShutdown;
  serviceState.statusHandle =
      platform::register_service_handler(kServiceName, ServiceControlHandler);
  return serviceState.statusHandle != platform::kNullHandle;
}

bool ServiceRunning() {
  std::lock_guard<std::mutex> guard(statusLock);
  return Running();
}

void ReportRunning() {
  std::lock_guard<std::mutex> guard(statusLock);
  serviceState.status.dwCurrentState = platform::kServiceRunning;
  Report();
}

void ReportChildNotStarted(std::uint32_t exitCode) {
  std::lock_guard<std::mutex> guard(statusLock);
  SetStopped(exitCode);
}

bool ReportChildGone() {
  std::lock_guard<std::mutex> guard(statusLock);
  if (!Running()) return false;
  SetStopped(kChildEnded);
  return true;
}

bool BeginStop() {
  std::lock_guard<std::mutex> guard(statusLock);
  if (!Running()) return false;
  serviceState.status.dwWin32ExitCode = platform::kNoError;
  serviceState.status.dwCurrentState = platform::kServiceStopPending;
  serviceState.status.dwCheckPoint = 1;
  serviceState.status.dwWaitHint = kStopWaitHintMs;
  CreateFlagFile();
  Report();
  return true;
}

void ReportUnchanged() {
  std::lock_guard<std::mutex> guard(statusLock);
  Report();
}

void ReportNextCheckpoint() {
  std::lock_guard<std::mutex> guard(statusLock);
  ++serviceState.status.dwCheckPoint;
  Report();
}

void ReportStopped(std::uint32_t exitCode) {
  std::lock_guard<std::mutex> guard(statusLock);
  SetStopped(exitCode);
}
