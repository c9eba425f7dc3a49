// Plays a Windows Time service for system tests under Wine, which has none:
// registered under the name W32Time, it reports RUNNING until it is stopped.
//   sc create W32Time binPath= "C:\...\win_time_service.exe"
#include <windows.h>

namespace {

SERVICE_STATUS_HANDLE statusHandle = nullptr;
SERVICE_STATUS status{};
HANDLE stopped = nullptr;

void Report(DWORD state) {
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  SetServiceStatus(statusHandle, &status);
}

void WINAPI Handler(DWORD control) {
  if (control == SERVICE_CONTROL_STOP) SetEvent(stopped);
}

void WINAPI Main(DWORD, LPSTR*) {
  statusHandle = RegisterServiceCtrlHandlerA("W32Time", Handler);
  if (statusHandle == nullptr) return;
  stopped = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  Report(SERVICE_RUNNING);
  WaitForSingleObject(stopped, INFINITE);
  Report(SERVICE_STOPPED);
}

}  // namespace

int main() {
  char name[] = "W32Time";
  const SERVICE_TABLE_ENTRYA table[] = {{name, Main}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherA(table) ? 0 : 1;
}
