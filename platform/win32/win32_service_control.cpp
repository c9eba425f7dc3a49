// Services on Win32: the dispatcher, the control handler and status reports.
#include <windows.h>

#include <atomic>
#include <cstring>

#include "platform/service_control.h"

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

// The actions follow one another, one a failure: `restarts` restarts, then
// none (the last action stands for every later failure).
bool set_restart_policy(const char* serviceName, const RestartPolicy& policy) {
  if (policy.restarts > kMaxRestarts) return false;
  SC_ACTION actions[kMaxRestarts + 1] = {};
  for (std::uint32_t i = 0; i < policy.restarts; ++i) {
    actions[i] = SC_ACTION{SC_ACTION_RESTART, policy.restartDelayMs};
  }
  actions[policy.restarts] = SC_ACTION{SC_ACTION_NONE, 0};
  SERVICE_FAILURE_ACTIONSA failureActions{policy.resetSeconds, nullptr, nullptr,
                                          policy.restarts + 1, actions};
  SERVICE_FAILURE_ACTIONS_FLAG flag{TRUE};
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) return false;
  // A restart action needs the right to start the service as well.
  SC_HANDLE service = OpenServiceA(manager, serviceName, SERVICE_CHANGE_CONFIG | SERVICE_START);
  bool set = false;
  if (service != nullptr) {
    set = ChangeServiceConfig2A(service, SERVICE_CONFIG_FAILURE_ACTIONS, &failureActions) != 0 &&
          ChangeServiceConfig2A(service, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &flag) != 0;
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
  return set;
}

bool restart_policy_present(const char* serviceName, bool& anySet) {
  anySet = false;
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) return false;
  SC_HANDLE service = OpenServiceA(manager, serviceName, SERVICE_QUERY_CONFIG);
  bool read = false;
  if (service != nullptr) {
    // The actions and the texts that follow them fit the 8 KB the call
    // ever needs.
    alignas(SERVICE_FAILURE_ACTIONSA) BYTE buffer[8192];
    DWORD needed = 0;
    read = QueryServiceConfig2A(service, SERVICE_CONFIG_FAILURE_ACTIONS, buffer, sizeof buffer,
                                &needed) != 0;
    if (read) anySet = reinterpret_cast<const SERVICE_FAILURE_ACTIONSA*>(buffer)->cActions > 0;
    CloseServiceHandle(service);
  }
  CloseServiceHandle(manager);
  return read;
}

}  // namespace platform
