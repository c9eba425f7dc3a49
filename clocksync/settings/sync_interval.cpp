#include "clocksync/settings/sync_interval.h"

#include <cstdio>

#include "clocksync/settings/number_setting.h"
#include "clocksync/settings/settings_warning.h"

namespace {

constexpr char kWanted[] = "a whole number of minutes from 0 to 71582";

bool InRange(std::int64_t minutes) {
  return minutes >= 0 && minutes <= kSyncIntervalHighest;
}

}  // namespace

std::int32_t ReadSyncInterval(const char* configPath) {
  char text[2048];
  std::int64_t minutes = 0;
  const bool taken =
      ReadNumberSetting(configPath, "GPSTSyncInterval", "60", kWanted, text, minutes);
  if (!taken || InRange(minutes)) return static_cast<std::int32_t>(minutes);
  WarnBadSetting("GPSTSyncInterval", text, kWanted, "60");
  return kSyncIntervalDefault;
}

void TakeSyncIntervalArgument(const char* text, std::int32_t& minutes) {
  std::int64_t given = 0;
  if (LeadingNumber(text, given) && InRange(given)) {
    minutes = static_cast<std::int32_t>(given);
    return;
  }
  char used[16];
  std::snprintf(used, sizeof used, "%d", static_cast<int>(minutes));
  WarnBadArgument("the interval", text, kWanted, used);
}
