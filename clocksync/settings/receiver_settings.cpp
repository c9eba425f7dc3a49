#include "clocksync/settings/receiver_settings.h"

#include <cstdio>
#include <cstring>

#include "clocksync/settings/settings_warning.h"
#include "platform/files.h"

ReceiverSettings receiverSettings;  // constant-initialised: the defaults

namespace {

constexpr char kSection[] = "Tockwise";
constexpr std::size_t kWorkSize = 2048;
constexpr std::int32_t kNumberCap = 100000;

// One item of a comma-separated list, without the blanks around it.
struct Item {
  const char* start;
  std::size_t length;
};

bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t';
}

bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

bool IsLetter(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

char Upper(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// Takes the item that starts at from: [ \t]*([^,]*?)[ \t]*(,|$). Gives where
// the next item starts, or nullptr after the last one.
const char* NextItem(const char* from, Item& item) {
  while (IsBlank(*from)) ++from;
  const char* end = from;
  while (*end != '\0' && *end != ',') ++end;
  const char* last = end;
  while (last > from && IsBlank(last[-1])) --last;
  item = Item{from, static_cast<std::size_t>(last - from)};
  return *end == ',' ? end + 1 : nullptr;
}

bool IsTalker(const Item& item) {
  return item.length == 2 && IsLetter(item.start[0]) && IsLetter(item.start[1]);
}

// [0-9]{1,2}, not zero: a receiver without a fix may send its unset clock.
bool IsFixQuality(const Item& item) {
  if (item.length < 1 || item.length > 2) return false;
  bool nonZero = false;
  for (std::size_t i = 0; i < item.length; ++i) {
    if (!IsDigit(item.start[i])) return false;
    nonZero = nonZero || item.start[i] != '0';
  }
  return nonZero;
}

void ReadKey(const char* key, const char* defaultText, char (&work)[kWorkSize],
             const char* configPath) {
  platform::get_profile_string(kSection, key, defaultText, work, sizeof work, configPath);
}

}  // namespace

bool ParseTalkers(const char* text, ReceiverSettings& settings) {
  char addresses[kTalkerSlots][kAddressSize];
  int count = 0;
  for (const char* next = text; next != nullptr;) {
    Item item{};
    next = NextItem(next, item);
    if (count == kTalkerSlots || !IsTalker(item)) return false;
    std::snprintf(addresses[count++], kAddressSize, "%c%cGGA", Upper(item.start[0]),
                  Upper(item.start[1]));
  }
  std::memcpy(settings.ggaAddresses, addresses, sizeof addresses);
  settings.addressCount = count;
  return true;
}

bool ParseFixQualities(const char* text, ReceiverSettings& settings) {
  char qualities[kFixSlots][kFixSize];
  int count = 0;
  for (const char* next = text; next != nullptr;) {
    Item item{};
    next = NextItem(next, item);
    if (count == kFixSlots || !IsFixQuality(item)) return false;
    std::memcpy(qualities[count], item.start, item.length);
    qualities[count++][item.length] = '\0';
  }
  std::memcpy(settings.fixQualities, qualities, sizeof qualities);
  settings.fixCount = count;
  return true;
}

// [ \t]*[+-]?[0-9]+[ \t]*, then the range.
bool ParseTimeOffset(const char* text, ReceiverSettings& settings) {
  const char* p = text;
  while (IsBlank(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (!IsDigit(*p)) return false;
  std::int32_t magnitude = 0;
  for (; IsDigit(*p); ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > kNumberCap) magnitude = kNumberCap;  // far out of range already
  }
  while (IsBlank(*p)) ++p;
  if (*p != '\0') return false;
  const std::int32_t ms = negative ? -magnitude : magnitude;
  if (ms < kTimeOffsetLowestMs || ms > kTimeOffsetHighestMs) return false;
  settings.timeOffsetMs = ms;
  return true;
}

void LoadReceiverSettings(const char* configPath) {
  ReceiverSettings settings;  // the defaults, kept for a key with a bad value
  char work[kWorkSize];
  ReadKey("GPSTalkers", "GP", work, configPath);
  if (!ParseTalkers(work, settings)) {
    WarnBadSetting("GPSTalkers", work, "a list of two-letter talker IDs (at most 16)", "GP");
  }
  ReadKey("GPSFixQualities", "1", work, configPath);
  if (!ParseFixQualities(work, settings)) {
    WarnBadSetting("GPSFixQualities", work, "a list of fix qualities from 1 to 99 (at most 8)",
                   "1");
  }
  ReadKey("GPSTimeOffsetMs", "1000", work, configPath);
  if (!ParseTimeOffset(work, settings)) {
    WarnBadSetting("GPSTimeOffsetMs", work, "a whole number from -5000 to 5000", "1000");
  }
  // Off unless asked for: the date then comes from the PC clock, as ever.
  ReadKey("GPSSetDate", "0", work, configPath);
  if (std::strcmp(work, "0") != 0 && std::strcmp(work, "1") != 0) {
    WarnBadSetting("GPSSetDate", work, "0 or 1", "0");
  }
  settings.setDate = std::strcmp(work, "1") == 0;
  receiverSettings = settings;
}

bool HoldsSelectedGga(const char* text) {
  return SettingsSelectGga(receiverSettings, text);
}

bool SettingsSelectGga(const ReceiverSettings& settings, const char* text) {
  for (int i = 0; i < settings.addressCount; ++i) {
    if (std::strstr(text, settings.ggaAddresses[i]) != nullptr) return true;
  }
  return false;
}

bool FixQualityAccepted(const char* field) {
  return SettingsAcceptFix(receiverSettings, field);
}

bool SettingsAcceptFix(const ReceiverSettings& settings, const char* field) {
  for (int i = 0; i < settings.fixCount; ++i) {
    if (std::strcmp(field, settings.fixQualities[i]) == 0) return true;
  }
  return false;
}
