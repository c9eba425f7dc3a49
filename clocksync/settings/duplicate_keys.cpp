#include "clocksync/settings/duplicate_keys.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "clocksync/settings/number_setting.h"
#include "clocksync/settings/section_keys.h"
#include "clocksync/settings/settings_warning.h"
#include "platform/files.h"

namespace {

constexpr char kSection[] = "Tockwise";
constexpr int kShownMax = 40;  // characters of a value quoted on the console

// The value that counts, as Tockwise reads it; the port as its COM name. A
// first line without "=" gives the key's default, whatever that is: asked
// with two different defaults, the reader then gives each back.
void ShownValue(const char* key, const char* configPath, char (&shown)[kShownMax + 24]) {
  char value[2048];
  char other[2];
  platform::get_profile_string(kSection, key, "", value, sizeof value, configPath);
  platform::get_profile_string(kSection, key, "-", other, sizeof other, configPath);
  if (value[0] == '\0' && other[0] == '-') {
    std::snprintf(shown, sizeof shown, "(no value: the default)");
  } else if (std::int64_t port = 0; SameKeyName(key, "GPSComPort") && LeadingNumber(value, port)) {
    std::snprintf(shown, sizeof shown, "COM%d", static_cast<int>(port));
  } else if (value[0] == '\0') {
    std::snprintf(shown, sizeof shown, "(empty)");
  } else {
    std::snprintf(shown, sizeof shown, "%.*s%s", kShownMax, value,
                  std::strlen(value) > kShownMax ? "..." : "");
  }
}

}  // namespace

void WarnDuplicateKeys(const char* configPath) {
  const SectionKey* keys = nullptr;
  const int used = ReadSectionKeys(configPath, keys);
  for (int i = 0; i < used; ++i) {
    if (keys[i].count < 2) continue;
    char times[24] = "twice";
    if (keys[i].count > 2) std::snprintf(times, sizeof times, "%d times", keys[i].count);
    char shown[kShownMax + 24];
    ShownValue(keys[i].name, configPath, shown);
    char line[kKeyNameSize + sizeof shown + 80];
    std::snprintf(line, sizeof line,
                  "Tockwise.ini: %.63s is given %.23s; the first, %.63s, counts\n", keys[i].name,
                  times, shown);
    WarnSetting(line);
  }
}
