#include "clocksync/config.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "clocksync/records/event_log.h"
#include "clocksync/records/file_path.h"
#include "clocksync/records/setting_stats.h"
#include "clocksync/settings/duplicate_keys.h"
#include "clocksync/settings/number_setting.h"
#include "clocksync/settings/receiver_settings.h"
#include "clocksync/settings/settings_file_found.h"
#include "clocksync/settings/settings_warning.h"
#include "clocksync/settings/state.h"
#include "clocksync/settings/steering_setting.h"
#include "clocksync/settings/sync_interval.h"
#include "clocksync/settings/unknown_keys.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace {

constexpr char kSection[] = "Tockwise";
constexpr char kFlagFileName[] = "Shutdown.flg";
constexpr char kConfigFileName[] = "Tockwise.ini";
constexpr char kLogFileName[] = "Tockwise.log";
constexpr std::size_t kWorkSize = 2048;

// The three file names are equally long, so a directory that fits one path
// fits them all: 511 characters less the separator and the name.
constexpr std::size_t kLongestDirectory = kPathSize - 1 - 1 - (sizeof kLogFileName - 1);

}  // namespace

// A path cut short would name another file: the program refuses to start.
void RefuseTooLong(const char* what) {
  char line[160];
  std::snprintf(line, sizeof line, "Tockwise can't start: %s is too long (at most %u characters)\n",
                what, static_cast<unsigned>(kLongestDirectory));
  platform::write_stdout(line, static_cast<std::uint32_t>(std::strlen(line)));
}

std::int32_t PortIndexOf(int portNumber) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(portNumber) - 1u);
}

bool LoadConfiguration() {
  // Every path is built before anything is deleted, so that a path too long
  // leaves the previous run's files as they were.
  char configPath[kPathSize];
  if (!BuildFilePath(programState.flagPath, kPathSize, programState.installDirectory,
                     kFlagFileName) ||
      !BuildFilePath(configPath, sizeof configPath, programState.installDirectory,
                     kConfigFileName)) {
    RefuseTooLong("the install directory");
    return false;
  }
  char logDirectory[kPathSize];
  platform::get_profile_string(kSection, "LogPath", "", logDirectory, sizeof logDirectory,
                               configPath);
  const char* directory = logDirectory[0] ? logDirectory : programState.installDirectory;
  if (!BuildLogPaths(directory)) {
    RefuseTooLong("LogPath in Tockwise.ini");
    return false;
  }

  platform::delete_file(programState.flagPath);  // a stop request left from before
  StartNewLog();  // the previous run's log is kept as Tockwise.old.log
  ForgetSettingsWarnings();
  WarnIfNoSettingsFile(configPath);
  WarnDuplicateKeys(configPath);
  WarnUnknownKeys(configPath);
  std::int32_t port = 0;
  ReadComPortSetting(configPath, port);
  programState.portIndex = PortIndexOf(port);
  ReadBaudRateSetting(configPath, programState.baudRate);
  programState.syncIntervalMinutes = ReadSyncInterval(configPath);
  LoadReceiverSettings(configPath);
  LoadStatisticsSetting(configPath, directory);
  LoadSteeringSetting(configPath);
  return true;
}

void LookUpInstallPath() {
  platform::Handle key = platform::kNullHandle;
  if (platform::reg_open_key(platform::kHkeyLocalMachine, "SOFTWARE\\Marlwick", 0,
                             platform::kKeyQueryValue, key) != platform::kErrorSuccess) {
    return;
  }
  std::uint32_t size = kPathSize;
  const long result = platform::reg_get_value(key, "Tockwise", "InstallPath", platform::kRrfRtRegSz,
                                              programState.installDirectory, size);
  // A value of another type or too long for the buffer counts as missing;
  // whatever part of it the call left in the buffer is wiped.
  if (result != platform::kErrorSuccess) {
    std::memset(programState.installDirectory, 0, sizeof programState.installDirectory);
  }
  platform::reg_close_key(key);
}
