#include "clocksync/settings/unknown_keys.h"

#include <cstdio>

#include "clocksync/settings/key_list.h"
#include "clocksync/settings/section_keys.h"
#include "clocksync/settings/settings_warning.h"

void WarnUnknownKeys(const char* configPath) {
  const SectionKey* keys = nullptr;
  const int used = ReadSectionKeys(configPath, keys);
  for (int i = 0; i < used; ++i) {
    if (IsTockwiseKey(keys[i].name)) continue;
    const char* meant = ResemblingKey(keys[i].name);
    char line[kKeyNameSize + 128];
    if (meant != nullptr) {
      std::snprintf(line, sizeof line,
                    "Tockwise.ini: %s is not a key Tockwise reads; did you mean %s? The line is "
                    "ignored\n",
                    keys[i].name, meant);
    } else {
      std::snprintf(line, sizeof line,
                    "Tockwise.ini: %s is not a key Tockwise reads; the line is ignored\n",
                    keys[i].name);
    }
    WarnSetting(line);
  }
}
