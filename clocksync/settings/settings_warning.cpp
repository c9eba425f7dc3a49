#include "clocksync/settings/settings_warning.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/console.h"

namespace {

constexpr int kShownMax = 40;  // characters of a bad value quoted on the console

}  // namespace

void WarnBadSetting(const char* key, const char* value, const char* wanted, const char* used) {
  const char* more = std::strlen(value) > kShownMax ? "..." : "";
  char line[256];
  std::snprintf(line, sizeof line, "Tockwise.ini: %s \"%.*s%s\" is not %s; using %s\n", key,
                kShownMax, value, more, wanted, used);
  platform::write_stdout(line, static_cast<std::uint32_t>(std::strlen(line)));
}
