#include "packaging/msi/setting_checks.h"

#include <cstdint>
#include <cstring>

#include "clocksync/settings/receiver_settings.h"

namespace {

// Tockwise reads the three numbers with atoi: "9600 bd" is 9600 and "COM3"
// is 0 (COM0). The package takes only what atoi reads whole, so that the
// value written is the value used.
constexpr std::int64_t kCap = std::int64_t{1} << 40;  // far out of every range

// The largest interval whose milliseconds fit Tockwise's 32-bit timer.
constexpr std::int64_t kSyncIntervalMostMinutes = 0xFFFFFFFFll / 60000;
constexpr std::int64_t kInt32Most = 0x7FFFFFFF;

// [0-9]+, within [lowest, highest].
bool IsWholeNumber(const char* text, std::int64_t lowest, std::int64_t highest) {
  if (*text == '\0') return false;
  std::int64_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
    if (value > kCap) value = kCap;
  }
  return value >= lowest && value <= highest;
}

bool AcceptsComPort(const char* value) {
  return IsWholeNumber(value, 1, kInt32Most);
}

bool AcceptsBaudRate(const char* value) {
  return IsWholeNumber(value, 1, kInt32Most);
}

bool AcceptsSyncInterval(const char* value) {
  return IsWholeNumber(value, 0, kSyncIntervalMostMinutes);
}

bool AcceptsTalkers(const char* value) {
  ReceiverSettings settings;
  return ParseTalkers(value, settings);
}

bool AcceptsFixQualities(const char* value) {
  ReceiverSettings settings;
  return ParseFixQualities(value, settings);
}

bool AcceptsTimeOffset(const char* value) {
  ReceiverSettings settings;
  return ParseTimeOffset(value, settings);
}

// One check a property, in the order of kPackageSettings.
constexpr bool (*kChecks[kPackageSettingCount])(const char*) = {
    AcceptsComPort, AcceptsBaudRate,     AcceptsSyncInterval,
    AcceptsTalkers, AcceptsFixQualities, AcceptsTimeOffset};

}  // namespace

const char* const kPackageSettings[kPackageSettingCount] = {
    "COMPORT", "BAUDRATE", "SYNCINTERVAL", "TALKERS", "FIXQUALITIES", "TIMEOFFSETMS"};

bool PackageAcceptsSetting(const char* property, const char* value) {
  for (int i = 0; i < kPackageSettingCount; ++i) {
    if (std::strcmp(property, kPackageSettings[i]) == 0) return kChecks[i](value);
  }
  return false;
}
