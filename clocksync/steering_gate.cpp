#include "clocksync/steering_gate.h"

#include <cstdio>

#include "clocksync/discipline/usable_increment.h"
#include "platform/windows_version.h"

namespace {

constexpr std::uint32_t kWindows8Major = 6;
constexpr std::uint32_t kWindows8Minor = 2;

bool BeforeWindows8(const platform::WindowsVersion& v) {
  return v.major < kWindows8Major || (v.major == kWindows8Major && v.minor < kWindows8Minor);
}

}  // namespace

bool WindowsSteersSmallRates(SteeringLine& line) {
  line[0] = '\0';
  if (!BeforeWindows8(platform::windows_version())) return true;
  std::snprintf(line, sizeof line,
                "Clock steering refused: it needs Windows 8 or later (Windows 7 and Vista lose "
                "small changes of the clock's rate)");
  return false;
}

bool IncrementSteerable(std::uint32_t increment, SteeringLine& line) {
  line[0] = '\0';
  if (discipline::IncrementUsable(increment)) return true;
  std::snprintf(line, sizeof line,
                "Clock steering refused: Windows reports a clock increment of %lu, not one near "
                "%lu or %lu",
                static_cast<unsigned long>(increment),
                static_cast<unsigned long>(discipline::kUsualIncrements[0]),
                static_cast<unsigned long>(discipline::kUsualIncrements[1]));
  return false;
}

bool TimeServiceAllowsSteering(TimeServiceRole role, SteeringLine& line) {
  const char* text = "";
  bool allowed = true;
  switch (role) {
    case TimeServiceRole::kSetsClock:
      text = "Clock steering refused: the Windows Time service is running and steers the clock too";
      allowed = false;
      break;
    case TimeServiceRole::kServesOnly:
      text =
          "Clock steering goes on: the Windows Time service runs but does not set the clock (it "
          "only serves time to other PCs)";
      break;
    case TimeServiceRole::kIdle:
      text =
          "Clock steering goes on: the Windows Time service runs but does not set the clock (its "
          "time client is off)";
      break;
    case TimeServiceRole::kUnknown:
      text =
          "Clock steering goes on: whether the Windows Time service runs cannot be asked; make "
          "sure it does not set the clock";
      break;
    case TimeServiceRole::kNotInstalled:
    case TimeServiceRole::kStopped:
      break;
  }
  std::snprintf(line, sizeof line, "%s", text);
  return allowed;
}
