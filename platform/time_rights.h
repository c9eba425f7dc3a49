// Who may set the clock: the set-time privilege of this process, the
// Windows Time service, which sets the clock too when it runs, and any other
// service (Tockwise's own). All are only looked at; nothing is changed.
#pragma once

namespace platform {

// True when the process token holds SeSystemtimePrivilege, enabled or not
// (SetSystemTime enables it for the call).
bool holds_set_time_privilege();

enum class TimeServiceState { kRunning, kStopped, kNotInstalled, kUnknown };

// The state of the service W32Time; kUnknown when it cannot be asked.
TimeServiceState time_service_state();

enum class ServiceState {
  kRunning,
  kStartPending,
  kStopPending,
  kStopped,
  kNotInstalled,
  kUnknown
};

// The state of the service of this name (OpenServiceA, QueryServiceStatus);
// kUnknown when it cannot be asked. Paused counts as running.
ServiceState service_state(const char* name);

}  // namespace platform
