// The simulated service control manager: runs the service main on the
// caller's thread and delivers control requests as timed events.
#include "platform/sim/sim_service_control.h"

#include <functional>
#include <string>
#include <vector>

#include "platform/service_control.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace {

using sim::internal::HandleKind;

struct ServiceManager {
  bool dispatcherFails = false;
  int dispatcherCalls = 0;
  std::vector<std::string> tableNames;
  bool tableTerminated = false;
  bool registrationFails = false;
  std::vector<std::string> registrations;
  platform::ServiceHandlerFunction handler = nullptr;
  platform::Handle statusHandle = platform::kNullHandle;
  std::vector<sim::ControlDelivery> deliveries;
  std::vector<sim::StatusReport> reports;
  std::function<void(const sim::StatusReport&)> observer;
  int badReports = 0;
  std::uint64_t mainReturnedUs = sim::kNever;
  std::vector<sim::RestartPolicyCall> policyCalls;
  bool policyFails = false;
  bool policyPresent = false;
  bool policyReadFails = false;
};

ServiceManager& manager() {
  static ServiceManager state;
  return state;
}

void reset_service_manager() {
  manager() = ServiceManager{};
}

const sim::ResetHook serviceReset(reset_service_manager);

void deliver(std::uint32_t control) {
  ServiceManager& m = manager();
  const bool delivered = m.handler != nullptr;
  m.deliveries.push_back(sim::ControlDelivery{sim::now_us(), control, delivered});
  if (delivered) m.handler(control);
}

// Copies the table's names; false when no null row comes within the rows a
// dispatcher may be given.
bool read_table(const platform::ServiceTableEntry* table) {
  ServiceManager& m = manager();
  m.tableNames.clear();
  for (int row = 0; row <= platform::kMaxServices; ++row) {
    if (table[row].lpServiceName == nullptr) return true;
    m.tableNames.push_back(table[row].lpServiceName);
  }
  return false;
}

}  // namespace

namespace sim {

void set_dispatcher_fails(bool fails) {
  manager().dispatcherFails = fails;
}
int dispatcher_calls() {
  return manager().dispatcherCalls;
}
const std::vector<std::string>& service_table_names() {
  return manager().tableNames;
}
bool service_table_terminated() {
  return manager().tableTerminated;
}
void set_handler_registration_fails(bool fails) {
  manager().registrationFails = fails;
}
const std::vector<std::string>& handler_registrations() {
  return manager().registrations;
}

void send_control_at_ms(std::uint64_t atMs, std::uint32_t control) {
  schedule_at_us(atMs * 1000, [control] { deliver(control); });
}

void send_control_now(std::uint32_t control) {
  deliver(control);
}

const std::vector<ControlDelivery>& control_deliveries() {
  return manager().deliveries;
}
const std::vector<StatusReport>& status_reports() {
  return manager().reports;
}
void set_status_observer(std::function<void(const StatusReport&)> observer) {
  manager().observer = std::move(observer);
}
int reports_with_bad_handle() {
  return manager().badReports;
}
std::uint64_t service_main_returned_us() {
  return manager().mainReturnedUs;
}

const std::vector<RestartPolicyCall>& restart_policy_calls() {
  return manager().policyCalls;
}
void set_restart_policy_fails(bool fails) {
  manager().policyFails = fails;
}
void set_restart_policy_present(bool present) {
  manager().policyPresent = present;
}
void set_restart_policy_read_fails(bool fails) {
  manager().policyReadFails = fails;
}
void end_service_process_at_ms(std::uint64_t atMs) {
  schedule_at_us(atMs * 1000, [] {
    manager().handler = nullptr;
    manager().statusHandle = platform::kNullHandle;
    sim::internal::close_all_handles();
    throw ServiceProcessEnded{};
  });
}

}  // namespace sim

namespace platform {

bool start_service_dispatcher(const ServiceTableEntry* table) {
  ServiceManager& m = manager();
  ++m.dispatcherCalls;
  m.tableTerminated = read_table(table);
  if (m.dispatcherFails || !m.tableTerminated || m.tableNames.empty()) return false;
  // An own-process service: the manager starts the table's only service.
  char* argv[] = {const_cast<char*>(table[0].lpServiceName), nullptr};
  table[0].lpServiceProc(1, argv);
  m.mainReturnedUs = sim::now_us();
  m.handler = nullptr;
  return true;
}

Handle register_service_handler(const char* serviceName, ServiceHandlerFunction handler) {
  ServiceManager& m = manager();
  m.registrations.push_back(serviceName);
  if (m.registrationFails) return kNullHandle;
  m.handler = handler;
  if (m.statusHandle == kNullHandle)
    m.statusHandle = sim::internal::new_handle(HandleKind::kService, 1);
  return m.statusHandle;
}

bool set_service_status(Handle statusHandle, const ServiceStatus& status) {
  ServiceManager& m = manager();
  int object = 0;
  if (statusHandle == kNullHandle ||
      !sim::internal::find_handle(statusHandle, HandleKind::kService, object)) {
    ++m.badReports;
    return false;
  }
  m.reports.push_back(sim::StatusReport{sim::now_us(), status});
  if (m.observer) m.observer(m.reports.back());
  return true;
}

bool set_restart_policy(const char* serviceName, const RestartPolicy& policy) {
  ServiceManager& m = manager();
  m.policyCalls.push_back(sim::RestartPolicyCall{sim::now_us(), serviceName, policy});
  if (m.policyFails || policy.restarts > kMaxRestarts) return false;
  m.policyPresent = true;
  return true;
}

bool restart_policy_present(const char* /*serviceName*/, bool& anySet) {
  ServiceManager& m = manager();
  anySet = !m.policyReadFails && m.policyPresent;
  return !m.policyReadFails;
}

}  // namespace platform
