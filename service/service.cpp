#include "service/service.h"

#include <mutex>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/window.h"

ServiceState serviceState;

namespace {

const char kServiceName[] = "SvcTockwise";
const char kChildWindowTitle[] = "Tockwise";
constexpr std::uint32_t kChildNotRunning = 0xFFFFFFFFu;  // child not started, or gone
constexpr std::uint32_t kFirstLookDelayMs = 5000;        // time for the child to set its title
constexpr std::uint32_t kLookIntervalMs = 1000;

// Held over each change of the status record and the report that follows,
// so that the two threads' reports go out in the order of their changes.
std::mutex statusLock;

// The lock is held by the caller.
void ReportStatus() {
  platform::set_service_status(serviceState.statusHandle, serviceState.status);
}

void SetFirstStatus() {
  serviceState.status = platform::ServiceStatus{};
  serviceState.status.dwServiceType = platform::kServiceWin32;
  serviceState.status.dwCurrentState = platform::kServiceStartPending;
  serviceState.status.dwControlsAccepted =
      platform::kServiceAcceptStop | platform::kServiceAcceptShutdown;
}

// False when the handler could not be registered.
bool RegisterHandler() {
  std::lock_guard<std::mutex> guard(statusLock);
  SetFirstStatus();
  serviceState.statusHandle =
      platform::register_service_handler(kServiceName, ServiceControlHandler);
  return serviceState.statusHandle != platform::kNullHandle;
}

void ReportRunning() {
  std::lock_guard<std::mutex> guard(statusLock);
  serviceState.status.dwCurrentState = platform::kServiceRunning;
  ReportStatus();
}

void ReportChildNotRunning() {
  std::lock_guard<std::mutex> guard(statusLock);
  serviceState.status.dwCurrentState = platform::kServiceStopped;
  serviceState.status.dwWin32ExitCode = kChildNotRunning;
  ReportStatus();
}

// A stop that arrived since the loop's last check has already reported the
// service stopped; a missing window found after it changes nothing.
void ReportChildGone() {
  std::lock_guard<std::mutex> guard(statusLock);
  if (serviceState.status.dwCurrentState != platform::kServiceRunning) return;
  serviceState.status.dwCurrentState = platform::kServiceStopped;
  serviceState.status.dwWin32ExitCode = kChildNotRunning;
  ReportStatus();
}

bool ServiceRunning() {
  std::lock_guard<std::mutex> guard(statusLock);
  return serviceState.status.dwCurrentState == platform::kServiceRunning;
}

// The child polls for this file and ends when it can open it.
void CreateFlagFile() {
  const platform::Handle file =
      platform::create_file(serviceState.flagPath, platform::kGenericWrite, 0,
                            platform::kCreateAlways, platform::kFileAttributeNormal);
  if (file != platform::kInvalidHandle) platform::close_handle(file);
}

void WatchChildWindow() {
  platform::sleep_ms(kFirstLookDelayMs);
  while (ServiceRunning()) {
    if (platform::find_window(nullptr, kChildWindowTitle) == platform::kNullHandle) {
      ReportChildGone();
    }
    platform::sleep_ms(kLookIntervalMs);
  }
}

}  // namespace

int RunServiceProgram() {
  const platform::ServiceTableEntry table[] = {{kServiceName, ServiceMain}, {nullptr, nullptr}};
  // Fails at once when not started by the service control manager; the
  // process ends quietly either way.
  platform::start_service_dispatcher(table);
  return 0;
}

void ServiceMain(std::uint32_t /*argc*/, char** /*argv*/) {
  if (!RegisterHandler()) return;
  if (StartChildProgram() != 0) {
    ReportChildNotRunning();
    return;
  }
  ReportRunning();
  WatchChildWindow();
}

void ServiceControlHandler(std::uint32_t control) {
  std::lock_guard<std::mutex> guard(statusLock);
  if (control == platform::kServiceControlStop || control == platform::kServiceControlShutdown) {
    serviceState.status.dwWin32ExitCode = platform::kNoError;
    serviceState.status.dwCurrentState = platform::kServiceStopped;
    CreateFlagFile();
  }
  ReportStatus();
}
