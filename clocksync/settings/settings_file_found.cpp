#include "clocksync/settings/settings_file_found.h"

#include <cstdint>
#include <cstdio>

#include "clocksync/settings/settings_warning.h"
#include "platform/error.h"
#include "platform/files.h"

void WarnIfNoSettingsFile(const char* configPath) {
  const platform::Handle file = platform::create_file(
      configPath, platform::kGenericRead, platform::kFileShareRead | platform::kFileShareWrite,
      platform::kOpenExisting, 0);
  if (file != platform::kInvalidHandle) {
    platform::close_handle(file);
    return;
  }
  const std::uint32_t error = platform::last_error();
  if (error != static_cast<std::uint32_t>(platform::kErrorFileNotFound) &&
      error != static_cast<std::uint32_t>(platform::kErrorPathNotFound)) {
    return;
  }
  char line[kWarningSize];
  std::snprintf(line, sizeof line, "Tockwise.ini: %s was not found; the defaults are used\n",
                configPath);
  WarnSetting(line);
}
