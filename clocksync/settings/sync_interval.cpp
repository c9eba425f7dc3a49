#include "clocksync/settings/sync_interval.h"

#include <cctype>
#include <cstdio>

#include "clocksync/settings/settings_warning.h"
#include "platform/files.h"

namespace {

constexpr std::int64_t kNumberCap = 1000000000;  // far out of range already

// [ \t\n\v\f\r]*[+-]?[0-9]*: what atoi reads, without its overflow.
std::int64_t AtoiValue(const char* text) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  std::int64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > kNumberCap) magnitude = kNumberCap;
  }
  return negative ? -magnitude : magnitude;
}

constexpr char kWanted[] = "a whole number of minutes from 0 to 71582";

bool InRange(std::int64_t minutes) {
  return minutes >= 0 && minutes <= kSyncIntervalHighest;
}

}  // namespace

std::int32_t ReadSyncInterval(const char* configPath) {
  char work[2048];
  platform::get_profile_string("Tockwise", "GPSTSyncInterval", "60", work, sizeof work, configPath);
  const std::int64_t minutes = AtoiValue(work);
  if (InRange(minutes)) return static_cast<std::int32_t>(minutes);
  WarnBadSetting("GPSTSyncInterval", work, kWanted, "60");
  return kSyncIntervalDefault;
}

void TakeSyncIntervalArgument(const char* text, std::int32_t& minutes) {
  const std::int64_t given = AtoiValue(text);
  if (InRange(given)) {
    minutes = static_cast<std::int32_t>(given);
    return;
  }
  char used[16];
  std::snprintf(used, sizeof used, "%d", static_cast<int>(minutes));
  WarnBadArgument("the interval", text, kWanted, used);
}
