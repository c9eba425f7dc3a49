#include "checker/settings/ini_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "clocksync/settings/number_setting.h"
#include "clocksync/settings/settings_warning.h"
#include "platform/files.h"
#include "platform/settings_file.h"

namespace {

constexpr char kSection[] = "Tockwise";
constexpr char kIniName[] = "Tockwise.ini";

// The program's folder and the file name; false when either does not fit.
bool BesideProgram(char (&path)[kIniPathSize]) {
  char program[kIniPathSize];
  if (platform::get_program_path(program, sizeof program) == 0) return false;
  char* slash = std::strrchr(program, '\\');
  if (slash == nullptr) return false;
  slash[1] = '\0';
  const int length = std::snprintf(path, sizeof path, "%s%s", program, kIniName);
  return length > 0 && static_cast<std::size_t>(length) < sizeof path;
}

// The profile reader looks for a bare file name in the Windows folder, not
// the current one: a relative path is made whole from the current folder,
// which is what a user typing --ini Tockwise.ini means.
bool WholePath(const char* given, char (&path)[kIniPathSize]) {
  const bool whole = given[0] == '\\' || given[0] == '/' || (given[0] != '\0' && given[1] == ':');
  if (whole) return std::snprintf(path, sizeof path, "%s", given) < static_cast<int>(sizeof path);
  char folder[kIniPathSize];
  const std::uint32_t length = platform::get_current_directory(sizeof folder, folder);
  if (length == 0 || length >= sizeof folder) return false;
  const char* separator = folder[length - 1] == '\\' ? "" : "\\";
  const int written = std::snprintf(path, sizeof path, "%s%s%s", folder, separator, given);
  return written > 0 && written < static_cast<int>(sizeof path);
}

bool FileExists(const char* path) {
  const platform::Handle file = platform::create_file(
      path, platform::kGenericRead, platform::kFileShareRead | platform::kFileShareWrite,
      platform::kOpenExisting, platform::kFileAttributeNormal);
  if (file == platform::kInvalidHandle) return false;
  platform::close_handle(file);
  return true;
}

void Read(const char* path, const char* key, const char* defaultText, char (&work)[2048]) {
  platform::get_profile_string(kSection, key, defaultText, work, sizeof work, path);
}

}  // namespace

void ReadIniSettings(const CheckOptions& options, IniSettings& ini) {
  ini = IniSettings{};
  ini.port = 1;
  ini.baud = 4800;
  const bool named =
      options.ini != nullptr ? WholePath(options.ini, ini.path) : BesideProgram(ini.path);
  if (!named) ini.path[0] = '\0';
  ini.exists = ini.path[0] != '\0' && FileExists(ini.path);
  if (!ini.exists) return;
  // Read as Tockwise reads them; its warnings are kept for --write, which
  // names what it leaves.
  ShowSettingsWarnings(false);
  std::int32_t port = 0;
  std::int32_t baud = 0;
  ini.portRefused = !ReadComPortSetting(ini.path, port);
  ini.baudRefused = !ReadBaudRateSetting(ini.path, baud);
  ini.port = port;
  ini.baud = baud;
  char work[2048];
  Read(ini.path, "GPSTalkers", "GP", work);
  ini.talkersRefused = !ParseTalkers(work, ini.receiver);
  Read(ini.path, "GPSFixQualities", "1", work);
  ini.fixesRefused = !ParseFixQualities(work, ini.receiver);
  Read(ini.path, "GPSTimeOffsetMs", "1000", work);
  ini.offsetRefused = !ParseTimeOffset(work, ini.receiver);
}
