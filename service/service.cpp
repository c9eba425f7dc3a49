#include "service/service.h"

#include <algorithm>
#include <mutex>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/window.h"

ServiceState serviceState;

namespace {

const char kServiceName[] = "SvcTockwise";
const char kChildWindowTitle[] = "Tockwise";
constexpr std::uint32_t kChildNotRunning = 0xFFFFFFFFu;  // child not started, or gone
constexpr std::uint32_t kFirstLookDelayMs = 5000;        // time for the child to set its title
constexpr std::uint32_t kLookIntervalMs = 1000;
// The service main sleeps in steps this short, so that it takes up a stop
// request within one step, also during the first 5000 ms.
constexpr std::uint32_t kSleepStepMs = 100;

// A stop: the control handler records it (STOP_PENDING, checkpoint 1), creates
// the flag file and reports; it never waits, so that the manager's thread is
// free at once. The service main then waits for the child, raising the
// checkpoint after each second the child still runs; the wait hint allows
// twice that, room for a busy machine. The child ends within one pass (about
// 3 s) of seeing the flag file; one that still runs after 10 s (a hung child,
// or a flag file it cannot open) is terminated. STOPPED follows the child's
// end, so that nothing of Tockwise runs once the manager hears it.
constexpr std::uint32_t kCheckpointIntervalMs = 1000;
constexpr std::uint32_t kStopWaitHintMs = 2000;
constexpr std::uint32_t kChildEndBoundMs = 10000;
constexpr std::uint32_t kTerminatedExitCode = 1;
constexpr std::uint32_t kTerminationWaitMs = 1000;  // TerminateProcess takes effect a moment later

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

// A stop that arrived since the loop's last check is under way; a missing
// window found after it changes nothing.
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

bool StopPending() {
  std::lock_guard<std::mutex> guard(statusLock);
  return serviceState.status.dwCurrentState == platform::kServiceStopPending;
}

void ReportNextCheckpoint() {
  std::lock_guard<std::mutex> guard(statusLock);
  ++serviceState.status.dwCheckPoint;
  ReportStatus();
}

void ReportStopped() {
  std::lock_guard<std::mutex> guard(statusLock);
  serviceState.status.dwCurrentState = platform::kServiceStopped;
  serviceState.status.dwWin32ExitCode = platform::kNoError;
  serviceState.status.dwCheckPoint = 0;
  serviceState.status.dwWaitHint = 0;
  ReportStatus();
}

// The child polls for this file and ends when it can open it.
void CreateFlagFile() {
  const platform::Handle file =
      platform::create_file(serviceState.flagPath, platform::kGenericWrite, 0,
                            platform::kCreateAlways, platform::kFileAttributeNormal);
  if (file != platform::kInvalidHandle) platform::close_handle(file);
}

// The lock is held by the caller.
void BeginStop() {
  serviceState.status.dwWin32ExitCode = platform::kNoError;
  serviceState.status.dwCurrentState = platform::kServiceStopPending;
  serviceState.status.dwCheckPoint = 1;
  serviceState.status.dwWaitHint = kStopWaitHintMs;
  CreateFlagFile();
}

// Sleeps for this long, or less when the service stops running meanwhile.
void SleepWhileRunning(std::uint32_t milliseconds) {
  const std::uint32_t start = platform::tick_count();
  while (ServiceRunning()) {
    const std::uint32_t slept = platform::tick_count() - start;
    if (slept >= milliseconds) return;
    platform::sleep_ms(std::min(kSleepStepMs, milliseconds - slept));
  }
}

void WatchChildWindow() {
  SleepWhileRunning(kFirstLookDelayMs);
  while (ServiceRunning()) {
    if (platform::find_window(nullptr, kChildWindowTitle) == platform::kNullHandle) {
      ReportChildGone();
    }
    SleepWhileRunning(kLookIntervalMs);
  }
}

void TerminateChild(platform::Handle child) {
  platform::terminate_process(child, kTerminatedExitCode);
  platform::wait_for_process(child, kTerminationWaitMs);
}

// Waits for the child to answer the flag file, raising the checkpoint after
// each interval it still runs; a child already gone ends the wait at once, and
// so does a handle that cannot be waited on.
void WaitForChildToEnd(platform::Handle child) {
  const std::uint32_t start = platform::tick_count();
  for (int interval = 0;; ++interval) {
    const std::uint32_t waited = platform::tick_count() - start;
    if (waited >= kChildEndBoundMs) {
      TerminateChild(child);
      return;
    }
    if (interval > 0) ReportNextCheckpoint();
    const std::uint32_t step = std::min(kCheckpointIntervalMs, kChildEndBoundMs - waited);
    if (platform::wait_for_process(child, step) != platform::kWaitTimeout) return;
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
  if (StopPending()) {
    WaitForChildToEnd(serviceState.childProcess);
    ReportStopped();
  }
  platform::close_handle(serviceState.childProcess);
  serviceState.childProcess = platform::kNullHandle;
}

// Stop and shutdown act only on a running service: the manager sends them
// only then, and a second one while the first is pending changes nothing.
void ServiceControlHandler(std::uint32_t control) {
  std::lock_guard<std::mutex> guard(statusLock);
  const bool stop =
      control == platform::kServiceControlStop || control == platform::kServiceControlShutdown;
  if (stop && serviceState.status.dwCurrentState == platform::kServiceRunning) BeginStop();
  ReportStatus();
}
