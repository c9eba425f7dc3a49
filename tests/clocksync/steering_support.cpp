#include "tests/clocksync/steering_support.h"

#include <cstdio>

#include "clocksync/driver.h"
#include "clocksync/keyboard.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_clock_adjustment.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_serial.h"
#include "platform/sim/sim_time_rights.h"
#include "tests/clocksync/test_support.h"

namespace steering_test {
namespace {

constexpr char kIni[] = "C:\\sim\\Tockwise.ini";
constexpr std::uint64_t kLineFeedAfterUs = 300000;
constexpr int kStartSecondOfDay = 5 * 3600 + 12 * 60;  // the simulated clock's start
const std::string kTimeService = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\W32Time";

void Provider(const std::string& name, std::uint32_t enabled, std::uint32_t input) {
  const std::string key = kTimeService + "\\TimeProviders\\" + name;
  sim::set_registry_dword(key, "Enabled", enabled);
  sim::set_registry_dword(key, "InputProvider", input);
}

}  // namespace

void At(std::uint64_t seconds, std::function<void()> fn) {
  sim::schedule_at_us(seconds * kSecondUs, std::move(fn));
}

std::vector<std::string> RunTockwiseFor(const RunSetUp& run) {
  test::ResetProgramState();
  ForgetConsoleSetUp();
  sim::set_current_directory("C:\\sim");
  sim::set_registry_string("HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlwick\\Tockwise", "InstallPath",
                           "C:\\sim\\");
  sim::add_serial_port(1);
  sim::write_whole_file(kIni, std::string("[Tockwise]\r\nGPSTimeOffsetMs=300\r\n") + run.keys);
  test::SendGgaEverySecond(kStartSecondOfDay, run.seconds, kLineFeedAfterUs);
  At(run.seconds, [] { sim::write_whole_file(kFlag, ""); });
  char program[] = "Tockwise.exe";
  char at[] = "@";
  char* argv[] = {program, run.serviceMode ? at : nullptr, nullptr};
  RunTockwise(run.serviceMode ? 2 : 1, argv);
  std::vector<std::string> lines;
  const std::string log = sim::read_whole_file(kLog);
  for (std::size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(log.substr(at + 14, end - at - 14));
  }
  return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& line : lines) {
    if (line.compare(0, start.size(), start) == 0) return true;
  }
  return false;
}

void TimeServiceSettingTheClock() {
  sim::set_registry_string(kTimeService + "\\Parameters", "Type", "NTP");
  Provider("NtpClient", 1, 1);
  Provider("NtpServer", 0, 0);
  sim::set_time_service_state(platform::TimeServiceState::kRunning);
}

void TimeServiceServingOnly() {
  sim::set_registry_string(kTimeService + "\\Parameters", "Type", "NoSync");
  Provider("NtpClient", 0, 1);
  Provider("NtpServer", 1, 0);
  sim::set_time_service_state(platform::TimeServiceState::kRunning);
}

std::string RateNow() {
  const platform::ClockAdjustment rate = sim::clock_adjustment();
  if (rate.disabled) return "disabled";
  char text[32];
  std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(rate.adjustment));
  return text;
}

}  // namespace steering_test
