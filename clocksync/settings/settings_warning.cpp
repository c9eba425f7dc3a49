#include "clocksync/settings/settings_warning.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/console.h"

namespace {

constexpr int kShownMax = 40;  // characters of a bad value quoted on the console

char warnings[kWarningSlots][kWarningSize];
int warningCount = 0;
bool shown = true;

void WarnBad(const char* source, const char* name, const char* value, const char* wanted,
             const char* used) {
  const char* more = std::strlen(value) > kShownMax ? "..." : "";
  char line[256];
  std::snprintf(line, sizeof line, "%s: %s \"%.*s%s\" is not %s; using %s\n", source, name,
                kShownMax, value, more, wanted, used);
  WarnSetting(line);
}

}  // namespace

void WarnBadSetting(const char* key, const char* value, const char* wanted, const char* used) {
  WarnBad("Tockwise.ini", key, value, wanted, used);
}

void WarnBadArgument(const char* what, const char* value, const char* wanted, const char* used) {
  WarnBad("Command line", what, value, wanted, used);
}

void WarnSetting(const char* line) {
  if (shown) platform::write_stdout(line, static_cast<std::uint32_t>(std::strlen(line)));
  if (warningCount == kWarningSlots) return;
  char* kept = warnings[warningCount++];
  std::snprintf(kept, kWarningSize, "%s", line);
  const std::size_t length = std::strlen(kept);
  if (length > 0 && kept[length - 1] == '\n') kept[length - 1] = '\0';
}

int SettingsWarningCount() {
  return warningCount;
}

const char* SettingsWarningText(int index) {
  return index >= 0 && index < warningCount ? warnings[index] : "";
}

void ForgetSettingsWarnings() {
  warningCount = 0;
}

void ShowSettingsWarnings(bool show) {
  shown = show;
}
