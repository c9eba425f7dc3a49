// TockwiseCheck's Windows Time line says what the service does with the
// clock, by Tockwise's own reading of its configuration (time_service_role):
// only one that sets the clock is a conflict; one that serves time with its
// client off (install.cmd /serve) is none.
#include <gtest/gtest.h>

#include <string>

#include "checker/search/report.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_time_rights.h"

namespace {

using platform::TimeServiceState;

const std::string kProviders =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\W32Time\\TimeProviders";
const std::string kParameters =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\W32Time\\Parameters";

void Configure(const char* type, std::uint32_t client, std::uint32_t server) {
  sim::set_registry_string(kParameters, "Type", type);
  sim::set_registry_dword(kProviders + "\\NtpClient", "Enabled", client);
  sim::set_registry_dword(kProviders + "\\NtpClient", "InputProvider", 1);
  sim::set_registry_dword(kProviders + "\\NtpServer", "Enabled", server);
}

TEST(CheckerTimeServiceLine, SaysWhatWindowsTimeDoes) {
  struct Row {
    const char* name;
    TimeServiceState state;
    const char* type;
    std::uint32_t client, server;
    const char* line;
  } rows[] = {
      {"running as Windows installs it", TimeServiceState::kRunning, "NTP", 1, 0,
       "Other time setters: the Windows Time service (W32Time) is running. It sets the\n"
       "clock too, and the two would take turns: stop it and disable it while Tockwise\n"
       "runs (as administrator: sc stop w32time, then sc config w32time start= disabled).\n"},
      {"the site's time server (install.cmd /serve)", TimeServiceState::kRunning, "NoSync", 0, 1,
       "Other time setters: the Windows Time service (W32Time) is running, but only\n"
       "serving time to the network, not setting the clock: no conflict with Tockwise.\n"},
      {"serving, its client on: it sets the clock", TimeServiceState::kRunning, "NTP", 1, 1,
       "It sets the\nclock too"},
      {"neither setting nor serving", TimeServiceState::kRunning, "NoSync", 1, 0,
       "Other time setters: the Windows Time service (W32Time) is running, but it\n"
       "neither sets the clock nor serves time: no conflict with Tockwise.\n"},
      {"stopped", TimeServiceState::kStopped, "NTP", 1, 0,
       "Other time setters: the Windows Time service (W32Time) is not running.\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    sim::set_time_service_state(row.state);
    Configure(row.type, row.client, row.server);
    PrintTimeRights();
    const std::string& out = sim::stdout_text();
    EXPECT_NE(out.find(row.line), std::string::npos) << out;
  }
}

}  // namespace
