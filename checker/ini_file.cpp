#include "checker/ini_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
  if (options.ini != nullptr) {
    std::snprintf(ini.path, sizeof ini.path, "%s", options.ini);
  } else if (!BesideProgram(ini.path)) {
    ini.path[0] = '\0';
  }
  ini.exists = ini.path[0] != '\0' && FileExists(ini.path);
  if (!ini.exists) return;
  char work[2048];
  Read(ini.path, "GPSComPort", "1", work);
  ini.port = std::atoi(work);
  Read(ini.path, "GPSBaudRate", "4800", work);
  ini.baud = std::atoi(work);
  Read(ini.path, "GPSTalkers", "GP", work);
  ini.talkersRefused = !ParseTalkers(work, ini.receiver);
  Read(ini.path, "GPSFixQualities", "1", work);
  ini.fixesRefused = !ParseFixQualities(work, ini.receiver);
  Read(ini.path, "GPSTimeOffsetMs", "1000", work);
  ini.offsetRefused = !ParseTimeOffset(work, ini.receiver);
}
