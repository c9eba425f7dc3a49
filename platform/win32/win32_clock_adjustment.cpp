// The clock's rate on Win32: only Tockwise links this.
#include <windows.h>

#include "platform/clock_adjustment.h"

namespace platform {
namespace {

// Enables SeSystemtimePrivilege in the process token; false when the token
// does not hold it.
bool EnableSetTimePrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    return false;
  }
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  bool enabled =
      LookupPrivilegeValueA(nullptr, SE_SYSTEMTIME_NAME, &privileges.Privileges[0].Luid) &&
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  // AdjustTokenPrivileges succeeds for a privilege the token lacks, saying so
  // only through the last error.
  if (enabled && GetLastError() == ERROR_NOT_ALL_ASSIGNED) enabled = false;
  CloseHandle(token);
  return enabled;
}

}  // namespace

bool get_clock_adjustment(ClockAdjustment& state) {
  DWORD adjustment = 0;
  DWORD increment = 0;
  BOOL disabled = TRUE;
  if (!GetSystemTimeAdjustment(&adjustment, &increment, &disabled)) return false;
  state = ClockAdjustment{adjustment, increment, disabled != FALSE};
  return true;
}

bool set_clock_adjustment(std::uint32_t adjustment, bool disabled) {
  if (!EnableSetTimePrivilege()) {
    SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return false;
  }
  return SetSystemTimeAdjustment(adjustment, disabled ? TRUE : FALSE) != 0;
}

}  // namespace platform
