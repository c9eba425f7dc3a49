// The package's custom action CheckSettings (a DLL in its Binary table, run
// before LaunchConditions in both sequences): for each public property given
// with a value the package does not accept, it sets NAMEREFUSED=1, and the
// launch condition NOT NAMEREFUSED refuses the install with its message. It
// sets INSTALLDIRREFUSED=1 for a folder whose name the service could not read.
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

// The service reads InstallPath and starts Tockwise through Windows' ANSI
// calls: a letter of the folder's name outside the system's ANSI code page
// would turn into '?' and name no folder. A name too long for the buffer is
// refused as well; an empty one (the default folder, not yet resolved) is not.
bool FolderRefused(MSIHANDLE install) {
  wchar_t folder[kValueSize];
  DWORD size = kValueSize;
  const UINT result = MsiGetPropertyW(install, L"INSTALLDIR", folder, &size);
  if (result == ERROR_MORE_DATA) return true;
  if (result != ERROR_SUCCESS || folder[0] == L'\0') return false;
  char ansi[kValueSize * 2];
  BOOL lacking = FALSE;
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, folder, -1, ansi,
                                         sizeof ansi, nullptr, &lacking);
  return length == 0 || lacking;
}

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall CheckSettings(MSIHANDLE install) {
  for (const char* property : kPackageSettings) {
    if (!Refused(install, property)) continue;
    char flag[64];
    std::snprintf(flag, sizeof flag, "%sREFUSED", property);
    if (MsiSetPropertyA(install, flag, "1") != ERROR_SUCCESS) return ERROR_INSTALL_FAILURE;
  }
  if (FolderRefused(install) &&
      MsiSetPropertyA(install, "INSTALLDIRREFUSED", "1") != ERROR_SUCCESS) {
    return ERROR_INSTALL_FAILURE;
  }
  return ERROR_SUCCESS;
}
