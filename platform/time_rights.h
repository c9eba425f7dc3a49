// Who may set the clock: the set-time privilege of this process, and the
// Windows Time service, which sets the clock too when it runs. Both are only
// looked at; nothing is changed.
#pragma once

namespace platform {

// True when the process token holds SeSystemtimePrivilege, enabled or not
// (SetSystemTime enables it for the call).
bool holds_set_time_privilege();

enum class TimeServiceState { kRunning, kStopped, kNotInstalled, kUnknown };

// The state of the service W32Time; kUnknown when it cannot be asked.
TimeServiceState time_service_state();

}  // namespace platform
