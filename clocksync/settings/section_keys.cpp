#include "clocksync/settings/section_keys.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "platform/files.h"

namespace {

constexpr char kSection[] = "Tockwise";
constexpr std::uint32_t kSectionSize = 32768;  // the most a profile section is read into

char sectionLines[kSectionSize];  // large: static, not on the stack
SectionKey keys[kSectionKeySlots];

bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t';
}

// The name of a line "name = value": [ \t]*([^=]*?)[ \t]*(=|$), cut to fit;
// empty for a comment.
void KeyName(const char* line, char (&name)[kKeyNameSize]) {
  while (IsBlank(*line)) ++line;
  std::size_t length = std::strcspn(line, "=");
  while (length > 0 && IsBlank(line[length - 1])) --length;
  if (line[0] == ';') length = 0;
  if (length >= kKeyNameSize) length = kKeyNameSize - 1;
  std::memcpy(name, line, length);
  name[length] = '\0';
}

}  // namespace

bool SameKeyName(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b))) {
      return false;
    }
  }
  return *a == *b;
}

int ReadSectionKeys(const char* configPath, const SectionKey*& listed) {
  platform::get_profile_section(kSection, sectionLines, sizeof sectionLines, configPath);
  int used = 0;
  for (const char* line = sectionLines; *line != '\0'; line += std::strlen(line) + 1) {
    char name[kKeyNameSize];
    KeyName(line, name);
    if (name[0] == '\0') continue;
    int i = 0;
    while (i < used && !SameKeyName(keys[i].name, name)) ++i;
    if (i == used) {
      if (used == kSectionKeySlots) continue;
      std::memcpy(keys[used].name, name, sizeof name);
      keys[used++].count = 0;
    }
    ++keys[i].count;
  }
  listed = keys;
  return used;
}
