#include "clocksync/settings/steering_setting.h"

#include <cstring>

#include "clocksync/settings/settings_warning.h"
#include "platform/files.h"

namespace {

constexpr char kSection[] = "Tockwise";
constexpr unsigned kValueSize = 2048;

bool steeringWanted = false;

}  // namespace

void LoadSteeringSetting(const char* configPath) {
  char value[kValueSize];
  platform::get_profile_string(kSection, "SteerClock", "0", value, sizeof value, configPath);
  if (std::strcmp(value, "1") != 0 && std::strcmp(value, "0") != 0) {
    WarnBadSetting("SteerClock", value, "0 or 1", "0");
  }
  steeringWanted = std::strcmp(value, "1") == 0;
}

void TurnSteeringOff() {
  steeringWanted = false;
}

bool SteeringWanted() {
  return steeringWanted;
}
