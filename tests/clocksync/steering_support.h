// Helpers of the clock steering tests that run the whole program on the
// simulated platform: Tockwise in C:\sim, a GGA every second on COM1 whose
// line feed comes 300 ms into its second, and the Windows Time service's
// configuration in the registry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock_adjustment.h"

namespace steering_test {

constexpr std::uint64_t kSecondUs = 1000000;
constexpr char kLog[] = "C:\\sim\\Tockwise.log";
constexpr char kFlag[] = "C:\\sim\\Shutdown.flg";

void At(std::uint64_t seconds, std::function<void()> fn);

struct RunSetUp {
  const char* keys = "SteerClock=1\r\n";  // Tockwise.ini beside the port
  bool serviceMode = false;
  int seconds = 180;  // GGAs for this long; the flag file ends the run
};

// Runs Tockwise to its end; the log's lines without their stamps.
std::vector<std::string> RunTockwiseFor(const RunSetUp& run);

bool Has(const std::vector<std::string>& lines, const std::string& start);

// The Windows Time service running, as Windows installs it on a workgroup
// PC (its time client on) or with its client off and its NTP server on.
void TimeServiceSettingTheClock();
void TimeServiceServingOnly();

// What the simulated clock's rate is now: disabled, or the adjustment.
std::string RateNow();

}  // namespace steering_test
