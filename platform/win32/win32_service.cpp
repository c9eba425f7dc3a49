// Services, processes and window lookup on Win32.
#include <windows.h>

#include <atomic>
#include <cstring>

#include "platform/process.h"
#include "platform/service.h"
#include "platform/window.h"

namespace {

using platform::kMaxServices;

// Win32 calls the service mains and handlers with its own signatures and
// calling convention; each table row and each registered handler gets a
// slot, and a small function per slot passes the call on.
std::atomic<platform::ServiceMainFunction> serviceMains[kMaxServices];

struct HandlerSlot {
  std::atomic<const char*> serviceName;
  std::atomic<platform::ServiceHandlerFunction> handler;
};
HandlerSlot handlerSlots[kMaxServices];

template <int N>
VOID WINAPI ServiceMainTrampoline(DWORD argc, LPSTR* argv) {
  serviceMains[N].load()(argc, argv);
}

template <int N>
VOID WINAPI HandlerTrampoline(DWORD control) {
  handlerSlots[N].handler.load()(control);
}

const LPSERVICE_MAIN_FUNCTIONA kServiceMainTrampolines[kMaxServices] = {
    ServiceMainTrampoline<0>, ServiceMainTrampoline<1>, ServiceMainTrampoline<2>,
    ServiceMainTrampoline<3>};
const LPHANDLER_FUNCTION kHandlerTrampolines[kMaxServices] = {
    HandlerTrampoline<0>, HandlerTrampoline<1>, HandlerTrampoline<2>, HandlerTrampoline<3>};

// The slot already used by this service, or a free one; -1 when all are taken.
int handler_slot(const char* serviceName) {
  for (int i = 0; i < kMaxServices; ++i) {
    const char* name = handlerSlots[i].serviceName.load();
    if (name != nullptr && std::strcmp(name, serviceName) == 0) return i;
  }
  for (int i = 0; i < kMaxServices; ++i) {
    const char* expected = nullptr;
    if (handlerSlots[i].serviceName.compare_exchange_strong(expected, serviceName)) return i;
  }
  return -1;
}

static_assert(platform::kWaitObject0 == WAIT_OBJECT_0 && platform::kWaitTimeout == WAIT_TIMEOUT &&
                  platform::kWaitFailed == WAIT_FAILED,
              "the wait results are Win32's");
static_assert(sizeof(STARTUPINFOA) <= sizeof(platform::StartupInfo::bytes),
              "StartupInfo must hold a whole STARTUPINFOA");

}  // namespace

namespace platform {

bool start_service_dispatcher(const ServiceTableEntry* table) {
  SERVICE_TABLE_ENTRYA rows[kMaxServices + 1] = {};
  int count = 0;
  for (; table[count].lpServiceName != nullptr; ++count) {
    if (count == kMaxServices) return false;
    serviceMains[count].store(table[count].lpServiceProc);
    rows[count].lpServiceName = const_cast<LPSTR>(table[count].lpServiceName);
    rows[count].lpServiceProc = kServiceMainTrampolines[count];
  }
  return StartServiceCtrlDispatcherA(rows) != 0;
}

Handle register_service_handler(const char* serviceName, ServiceHandlerFunction handler) {
  const int slot = handler_slot(serviceName);
  if (slot < 0) return kNullHandle;
  handlerSlots[slot].handler.store(handler);
  return reinterpret_cast<Handle>(
      RegisterServiceCtrlHandlerA(serviceName, kHandlerTrampolines[slot]));
}

bool set_service_status(Handle statusHandle, const ServiceStatus& status) {
  SERVICE_STATUS record{status.dwServiceType,
                        status.dwCurrentState,
                        status.dwControlsAccepted,
                        status.dwWin32ExitCode,
                        status.dwServiceSpecificExitCode,
                        status.dwCheckPoint,
                        status.dwWaitHint};
  return SetServiceStatus(reinterpret_cast<SERVICE_STATUS_HANDLE>(statusHandle), &record) != 0;
}

void get_startup_info(StartupInfo& info) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  std::memset(info.bytes, 0, sizeof info.bytes);
  std::memcpy(info.bytes, &startup, sizeof startup);
}

bool create_process(const char* applicationName, char* commandLine, bool inheritHandles,
                    std::uint32_t creationFlags, const StartupInfo& startupInfo,
                    ProcessInformation& information) {
  STARTUPINFOA startup;
  std::memcpy(&startup, startupInfo.bytes, sizeof startup);
  PROCESS_INFORMATION created{};
  const BOOL ok =
      CreateProcessA(applicationName, commandLine, nullptr, nullptr, inheritHandles ? TRUE : FALSE,
                     creationFlags, nullptr, nullptr, &startup, &created);
  information.hProcess = reinterpret_cast<Handle>(created.hProcess);
  information.hThread = reinterpret_cast<Handle>(created.hThread);
  information.dwProcessId = created.dwProcessId;
  information.dwThreadId = created.dwThreadId;
  return ok != 0;
}

std::uint32_t wait_for_process(Handle process, std::uint32_t timeoutMs) {
  return WaitForSingleObject(reinterpret_cast<HANDLE>(process), timeoutMs);
}

bool terminate_process(Handle process, std::uint32_t exitCode) {
  return TerminateProcess(reinterpret_cast<HANDLE>(process), exitCode) != 0;
}

Handle find_window(const char* className, const char* windowName) {
  return reinterpret_cast<Handle>(FindWindowA(className, windowName));
}

}  // namespace platform
