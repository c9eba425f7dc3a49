// The package's custom action CheckSettings (a DLL in its Binary table, run
// before LaunchConditions in both sequences): for each public property given
// with a value the package does not accept, it sets NAMEREFUSED=1, and the
// launch condition NOT NAMEREFUSED refuses the install with its message.
#include <windows.h>
// The installer's own headers, after windows.h.
#include <msi.h>
#include <msiquery.h>

#include <cstdio>

#include "packaging/msi/setting_checks.h"

namespace {

constexpr DWORD kValueSize = 2048;  // as Tockwise's work buffer for a key

// A value too long for the buffer is refused: Tockwise would read it cut.
bool Refused(MSIHANDLE install, const char* property) {
  char value[kValueSize];
  DWORD size = kValueSize;
  const UINT result = MsiGetPropertyA(install, property, value, &size);
  if (result == ERROR_MORE_DATA) return true;
  if (result != ERROR_SUCCESS || value[0] == '\0') return false;
  return !PackageAcceptsSetting(property, value);
}

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall CheckSettings(MSIHANDLE install) {
  for (const char* property : kPackageSettings) {
    if (!Refused(install, property)) continue;
    char flag[64];
    std::snprintf(flag, sizeof flag, "%sREFUSED", property);
    if (MsiSetPropertyA(install, flag, "1") != ERROR_SUCCESS) return ERROR_INSTALL_FAILURE;
  }
  return ERROR_SUCCESS;
}
