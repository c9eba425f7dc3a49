#include "checker/settings/ini_warnings.h"

#include <cstdint>

#include "checker/console/print.h"
#include "clocksync/settings/duplicate_keys.h"
#include "clocksync/settings/number_setting.h"
#include "clocksync/settings/settings_warning.h"
#include "clocksync/settings/sync_interval.h"
#include "clocksync/settings/unknown_keys.h"

void PrintIniWarnings(const char* path) {
  // In the order Tockwise gives them; kept, not shown at once.
  ShowSettingsWarnings(false);
  ForgetSettingsWarnings();
  WarnDuplicateKeys(path);
  WarnUnknownKeys(path);
  std::int32_t number = 0;
  ReadComPortSetting(path, number);
  ReadBaudRateSetting(path, number);
  ReadSyncInterval(path);
  if (SettingsWarningCount() == 0) return;
  Print("\nTockwise will warn about these lines at its start; change them by hand:\n");
  for (int i = 0; i < SettingsWarningCount(); ++i) Print("  %s\n", SettingsWarningText(i));
}
