// The set-time privilege and the Windows Time service on Win32, only looked at.
#include <windows.h>

#include "platform/time_rights.h"

namespace platform {
namespace {

constexpr DWORD kTokenBufferSize = 4096;

bool SameLuid(const LUID& a, const LUID& b) {
  return a.LowPart == b.LowPart && a.HighPart == b.HighPart;
}

}  // namespace

bool holds_set_time_privilege() {
  LUID wanted{};
  if (!LookupPrivilegeValueA(nullptr, SE_SYSTEMTIME_NAME, &wanted)) return false;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  // DWORD-aligned, as TOKEN_PRIVILEGES needs.
  DWORD buffer[kTokenBufferSize / sizeof(DWORD)];
  DWORD size = 0;
  const BOOL ok = GetTokenInformation(token, TokenPrivileges, buffer, sizeof buffer, &size);
  CloseHandle(token);
  if (!ok) return false;
  const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer);
  for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
    if (SameLuid(privileges->Privileges[i].Luid, wanted)) return true;
  }
  return false;
}

ServiceState service_state(const char* name) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) return ServiceState::kUnknown;
  SC_HANDLE service = OpenServiceA(manager, name, SERVICE_QUERY_STATUS);
  const DWORD openError = service == nullptr ? GetLastError() : 0;
  ServiceState state = openError == ERROR_SERVICE_DOES_NOT_EXIST ? ServiceState::kNotInstalled
                                                                 : ServiceState::kUnknown;
  SERVICE_STATUS status{};
  if (service != nullptr && QueryServiceStatus(service, &status)) {
    switch (status.dwCurrentState) {
      case SERVICE_STOPPED:
        state = ServiceState::kStopped;
        break;
      case SERVICE_START_PENDING:
        state = ServiceState::kStartPending;
        break;
      case SERVICE_STOP_PENDING:
        state = ServiceState::kStopPending;
        break;
      default:
        state = ServiceState::kRunning;
    }
  }
  if (service != nullptr) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return state;
}

// Starting or stopping, it may set the clock as well as running.
TimeServiceState time_service_state() {
  switch (service_state("W32Time")) {
    case ServiceState::kStopped:
      return TimeServiceState::kStopped;
    case ServiceState::kNotInstalled:
      return TimeServiceState::kNotInstalled;
    case ServiceState::kUnknown:
      return TimeServiceState::kUnknown;
    default:
      return TimeServiceState::kRunning;
  }
}

}  // namespace platform
