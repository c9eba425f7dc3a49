#include "clocksync/settings/duplicate_keys.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clocksync/settings/settings_warning.h"
#include "platform/files.h"

namespace {

constexpr char kSection[] = "Tockwise";
constexpr std::uint32_t kSectionSize = 32768;  // the most a profile section is read into
constexpr int kKeySlots = 64;
constexpr std::size_t kNameSize = 64;
constexpr int kShownMax = 40;  // characters of a value quoted on the console

struct KeyCount {
  char name[kNameSize];
  int count;
};

char sectionLines[kSectionSize];  // large: static, not on the stack
KeyCount keys[kKeySlots];

bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t';
}

// The name of a line "name = value": [ \t]*([^=]*?)[ \t]*(=|$), cut to fit;
// empty for a comment.
void KeyName(const char* line, char (&name)[kNameSize]) {
  while (IsBlank(*line)) ++line;
  std::size_t length = std::strcspn(line, "=");
  while (length > 0 && IsBlank(line[length - 1])) --length;
  if (line[0] == ';') length = 0;
  if (length >= kNameSize) length = kNameSize - 1;
  std::memcpy(name, line, length);
  name[length] = '\0';
}

bool SameName(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b))) {
      return false;
    }
  }
  return *a == *b;
}

int CountKeys() {
  int used = 0;
  for (const char* line = sectionLines; *line != '\0'; line += std::strlen(line) + 1) {
    char name[kNameSize];
    KeyName(line, name);
    if (name[0] == '\0') continue;
    int i = 0;
    while (i < used && !SameName(keys[i].name, name)) ++i;
    if (i == used) {
      if (used == kKeySlots) continue;
      std::memcpy(keys[used].name, name, sizeof name);
      keys[used++].count = 0;
    }
    ++keys[i].count;
  }
  return used;
}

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
  } else if (SameName(key, "GPSComPort")) {
    std::snprintf(shown, sizeof shown, "COM%d", std::atoi(value));
  } else if (value[0] == '\0') {
    std::snprintf(shown, sizeof shown, "(empty)");
  } else {
    std::snprintf(shown, sizeof shown, "%.*s%s", kShownMax, value,
                  std::strlen(value) > kShownMax ? "..." : "");
  }
}

}  // namespace

void WarnDuplicateKeys(const char* configPath) {
  platform::get_profile_section(kSection, sectionLines, sizeof sectionLines, configPath);
  const int used = CountKeys();
  for (int i = 0; i < used; ++i) {
    if (keys[i].count < 2) continue;
    char times[24] = "twice";
    if (keys[i].count > 2) std::snprintf(times, sizeof times, "%d times", keys[i].count);
    char shown[kShownMax + 24];
    ShownValue(keys[i].name, configPath, shown);
    char line[kNameSize + sizeof shown + 80];
    std::snprintf(line, sizeof line,
                  "Tockwise.ini: %.63s is given %.23s; the first, %.63s, counts\n", keys[i].name,
                  times, shown);
    WarnSetting(line);
  }
}
