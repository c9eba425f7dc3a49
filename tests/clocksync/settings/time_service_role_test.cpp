// What the Windows Time service does with the clock, from its state and its
// registry: only a running service with an input provider on and a Type
// other than NoSync sets the clock.
#include "clocksync/settings/time_service_role.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_time_rights.h"

namespace {

using platform::TimeServiceState;

const std::string kService = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\W32Time";
const std::string kProviders = kService + "\\TimeProviders";
const std::string kPolicy = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Policies\\Microsoft\\W32Time";

void Provider(const std::string& name, std::uint32_t enabled, std::uint32_t input) {
  sim::set_registry_dword(kProviders + "\\" + name, "Enabled", enabled);
  sim::set_registry_dword(kProviders + "\\" + name, "InputProvider", input);
}

// Windows' own defaults on a workgroup PC: the client on, the server off.
void Workgroup() {
  sim::set_registry_string(kService + "\\Parameters", "Type", "NTP");
  Provider("NtpClient", 1, 1);
  Provider("NtpServer", 0, 0);
  Provider("VMICTimeProvider", 0, 1);
}

void ServingWithClientOff() {
  sim::set_registry_string(kService + "\\Parameters", "Type", "NoSync");
  Provider("NtpClient", 0, 1);
  Provider("NtpServer", 1, 0);
  Provider("VMICTimeProvider", 0, 1);
}

TEST(TimeServiceRole, FromStateAndRegistry) {
  struct Row {
    const char* name;
    TimeServiceState state;
    void (*arrange)();
    TimeServiceRole role;
  } rows[] = {
      {"not installed", TimeServiceState::kNotInstalled, [] {}, TimeServiceRole::kNotInstalled},
      {"stopped, client on", TimeServiceState::kStopped, Workgroup, TimeServiceRole::kStopped},
      {"state unknown", TimeServiceState::kUnknown, Workgroup, TimeServiceRole::kUnknown},
      {"running as installed", TimeServiceState::kRunning, Workgroup, TimeServiceRole::kSetsClock},
      {"running, registry unreadable", TimeServiceState::kRunning, [] {},
       TimeServiceRole::kSetsClock},
      {"serving, client off, NoSync", TimeServiceState::kRunning, ServingWithClientOff,
       TimeServiceRole::kServesOnly},
      {"client on but Type NoSync", TimeServiceState::kRunning,
       [] {
         Workgroup();
         sim::set_registry_string(kService + "\\Parameters", "Type", "nosync");
       },
       TimeServiceRole::kIdle},
      {"client off, Type NT5DS", TimeServiceState::kRunning,
       [] {
         Workgroup();
         sim::set_registry_string(kService + "\\Parameters", "Type", "NT5DS");
         Provider("NtpClient", 0, 1);
       },
       TimeServiceRole::kIdle},
      {"a virtual machine's provider on", TimeServiceState::kRunning,
       [] {
         ServingWithClientOff();
         sim::set_registry_string(kService + "\\Parameters", "Type", "AllSync");
         Provider("VMICTimeProvider", 1, 1);
       },
       TimeServiceRole::kSetsClock},
      {"policy turns the client off", TimeServiceState::kRunning,
       [] {
         Workgroup();
         sim::set_registry_dword(kPolicy + "\\TimeProviders\\NtpClient", "Enabled", 0);
       },
       TimeServiceRole::kIdle},
      {"policy's Type wins", TimeServiceState::kRunning,
       [] {
         ServingWithClientOff();
         Provider("NtpClient", 1, 1);
         sim::set_registry_string(kPolicy + "\\Parameters", "Type", "NTP");
       },
       TimeServiceRole::kSetsClock},
      {"policy turns the server on", TimeServiceState::kRunning,
       [] {
         Workgroup();
         Provider("NtpClient", 0, 1);
         sim::set_registry_dword(kPolicy + "\\TimeProviders\\NtpServer", "Enabled", 1);
       },
       TimeServiceRole::kServesOnly},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    sim::set_time_service_state(row.state);
    row.arrange();
    EXPECT_EQ(LookAtTimeService(), row.role);
    EXPECT_EQ(sim::open_registry_keys(), 0);
  }
}

}  // namespace
