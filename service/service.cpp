// SvcTockwise: the program entry, the service main and the control handler.
#include "service/service.h"

#include <atomic>

#include "platform/files.h"
#include "platform/process.h"
#include "service/child_watch.h"
#include "service/clock_rate_handback.h"
#include "service/service_events.h"
#include "service/service_status.h"

ServiceState serviceState;

namespace {

// After a failure (Tockwise ended by itself or ran without its window, or the
// service process died) the manager starts the service again a minute later,
// twice; a day without failures clears the count. The service sets this at
// its start where the service has no recovery settings yet, so that a zip
// install, a package install and a repair all get it, whatever set the
// service up; an administrator's own settings stay as they are.
constexpr platform::RestartPolicy kRestartPolicy{2, 60000, 86400};

// The request that began the stop, for the event that ends the service.
std::atomic<bool> stoppedForShutdown{false};

// The child has ended by itself: the Event Log is told why the service
// stops, before the report that lets the process end.
void NoteChildEndedByItself() {
  std::uint32_t exitCode = 0;
  const bool known = platform::get_process_exit_code(serviceState.childProcess, exitCode);
  NoteChildEnded(known, exitCode);
}

// The child has ended by now; closing its job ends nothing more.
void ReleaseChild() {
  platform::close_handle(serviceState.childProcess);
  serviceState.childProcess = platform::kNullHandle;
  if (serviceState.childJob != platform::kNullHandle) platform::close_handle(serviceState.childJob);
  serviceState.childJob = platform::kNullHandle;
}

// Where the settings cannot be read they are left as they are too: they may
// be an administrator's.
void SetRestartPolicyWhereNone() {
  bool anySet = false;
  if (!platform::restart_policy_present(kServiceName, anySet) || anySet) return;
  // Where it cannot be set the policy stays as it was; the service runs all the same.
  platform::set_restart_policy(kServiceName, kRestartPolicy);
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
  SetRestartPolicyWhereNone();
  HandBackClockRate();  // one a Tockwise of an earlier run left
  const std::uint32_t launch = StartChildProgram();
  if (launch != platform::kNoError) {
    ReportChildNotStarted(launch);  // the child was not started
    return;
  }
  ReportRunning();  // the child started
  std::uint32_t exitCode = platform::kNoError;
  switch (WatchChild(serviceState.childProcess)) {
    case WatchEnd::kChildEnded:
      // The child ended by itself; when a stop came in meanwhile, it is
      // answered below.
      if (ServiceRunning()) NoteChildEndedByItself();
      HandBackClockRate();
      if (ReportChildGone()) {
        ReleaseChild();
        return;
      }
      break;
    case WatchEnd::kWindowMissing:
      // The child runs without its window: stopped as on a request, and the
      // service ends failed (unless a request came first).
      if (BeginStop()) {
        exitCode = kChildWindowMissing;
        NoteChildWindowMissing();
      }
      break;
    case WatchEnd::kStopRequested:
      break;
  }
  WaitForChildToEnd(serviceState.childProcess);
  HandBackClockRate();
  if (exitCode == platform::kNoError) NoteServiceStopped(stoppedForShutdown);
  ReportStopped(exitCode);  // the child has ended, by the flag file or by force
  ReleaseChild();
}

// Stop and shutdown act only on a running service: the manager sends them
// only then, and a second one while the first is pending changes nothing.
void ServiceControlHandler(std::uint32_t control) {
  const bool stop =
      control == platform::kServiceControlStop || control == platform::kServiceControlShutdown;
  // After BeginStop the service main's thread waits for the child.
  if (stop && ServiceRunning()) stoppedForShutdown = control == platform::kServiceControlShutdown;
  if (stop && BeginStop()) return;
  ReportUnchanged();
}
