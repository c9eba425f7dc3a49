#include "clocksync/settings/settings_warning.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/console.h"

namespace {

constexpr int kShownMax = 40;  // characters of a bad value quoted on the console

void WarnBad(const char* source, const char* name, const char* value, const char* wanted,
             const char* used) {
  const char* more = std::strlen(value) > kShownMax ? "..." : "";
  char line[256];
  std::snprintf(line, sizeof line, "%s: %s \"%.*s%s\" is not %s; using %s\n", source, name,
                kShownMax, value, more, wanted, used);
  platform::write_stdout(line, static_cast<std::uint32_t>(std::strlen(line)));
}

}  // namespace

void WarnBadSetting(const char* key, const char* value, const char* wanted, const char* used) {
  WarnBad("Tockwise.ini", key, value, wanted, used);
}

void WarnBadArgument(const char* what, const char* value, const char* wanted, const char* used) {
  WarnBad("Command line", what, value, wanted, used);
}
