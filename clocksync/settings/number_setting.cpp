#include "clocksync/settings/number_setting.h"

#include <cctype>

#include "clocksync/settings/settings_warning.h"
#include "platform/files.h"

namespace {

constexpr std::int64_t kNumberCap = 2147483647;  // atoi's largest

bool Read32(const char* configPath, const char* key, const char* defaultText, const char* wanted,
            std::int32_t& value) {
  char text[2048];
  std::int64_t read = 0;
  const bool taken = ReadNumberSetting(configPath, key, defaultText, wanted, text, read);
  value = static_cast<std::int32_t>(read);
  return taken;
}

}  // namespace

bool LeadingNumber(const char* text, std::int64_t& value) {
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') return false;
  std::int64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > kNumberCap) magnitude = kNumberCap;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

bool ReadNumberSetting(const char* configPath, const char* key, const char* defaultText,
                       const char* wanted, char (&text)[2048], std::int64_t& value) {
  platform::get_profile_string("Tockwise", key, defaultText, text, sizeof text, configPath);
  if (LeadingNumber(text, value)) return true;
  WarnBadSetting(key, text, wanted, defaultText);
  LeadingNumber(defaultText, value);
  return false;
}

bool ReadComPortSetting(const char* configPath, std::int32_t& port) {
  return Read32(configPath, "GPSComPort", "1", "a COM port number", port);
}

bool ReadBaudRateSetting(const char* configPath, std::int32_t& baud) {
  return Read32(configPath, "GPSBaudRate", "4800", "a speed in bits per second", baud);
}
