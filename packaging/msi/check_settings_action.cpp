// The package's custom action CheckSettings (a DLL in its Binary table, run
// before LaunchConditions in both sequences): for each public property given
// with a value the package does not accept, it sets NAMEREFUSED=1, and the
// launch condition NOT NAMEREFUSED refuses the install with its message. It
// sets INSTALLDIRREFUSED=1 for a folder whose name the service could not read,
// and COMPORTMISSING=1 when no COM port was chosen.
#include <windows.h>
// The installer's own headers, after windows.h.
#include <msi.h>
#include <msiquery.h>

#include <cstdio>
#include <cwchar>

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
// Where the ANSI code page is UTF-8 (Windows' option "Use Unicode UTF-8 for
// worldwide language support") every letter is in it; WideCharToMultiByte
// takes neither WC_NO_BEST_FIT_CHARS nor the flag for a lacking letter then,
// and would refuse every folder.
bool FolderRefused(MSIHANDLE install) {
  wchar_t folder[kValueSize];
  DWORD size = kValueSize;
  const UINT result = MsiGetPropertyW(install, L"INSTALLDIR", folder, &size);
  if (result == ERROR_MORE_DATA) return true;
  if (result != ERROR_SUCCESS || folder[0] == L'\0') return false;
  if (GetACP() == CP_UTF8) return false;
  char ansi[kValueSize * 2];
  BOOL lacking = FALSE;
  const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, folder, -1, ansi,
                                         sizeof ansi, nullptr, &lacking);
  return length == 0 || lacking;
}

// Appends a backslash where the folder has none, then name; false when it
// does not fit.
bool AppendToFolder(wchar_t (&folder)[kValueSize], const wchar_t* name) {
  const std::size_t length = wcslen(folder);
  const bool slash = length > 0 && folder[length - 1] == L'\\';
  if (length + (slash ? 0 : 1) + wcslen(name) >= kValueSize) return false;
  if (!slash) wcscat(folder, L"\\");
  wcscat(folder, name);
  return true;
}

// Tockwise.ini in the install folder as it will be: INSTALLDIR when given (on
// an upgrade it is set from the installed version's folder before this
// action, and given on the command line it may lack its final backslash),
// else the default, [ProgramFiles64Folder]Tockwise\.
bool SettingsPath(MSIHANDLE install, wchar_t (&path)[kValueSize]) {
  DWORD size = kValueSize;
  if (MsiGetPropertyW(install, L"INSTALLDIR", path, &size) != ERROR_SUCCESS) return false;
  if (path[0] != L'\0') return AppendToFolder(path, L"Tockwise.ini");
  size = kValueSize;
  return MsiGetPropertyW(install, L"ProgramFiles64Folder", path, &size) == ERROR_SUCCESS &&
         AppendToFolder(path, L"Tockwise\\Tockwise.ini");
}

// Without COMPORT the service would start on the sample's COM1 and raise its
// control lines: a UPS, a modem or a till there would lose its port. A
// Tockwise.ini in the install folder (an upgrade, or one kept from an earlier
// install) holds the port chosen then.
bool PortMissing(MSIHANDLE install) {
  char comPort[8];
  DWORD size = sizeof comPort;
  const UINT result = MsiGetPropertyA(install, "COMPORT", comPort, &size);
  if (result == ERROR_MORE_DATA || (result == ERROR_SUCCESS && comPort[0] != '\0')) return false;
  wchar_t settings[kValueSize];
  return !SettingsPath(install, settings) ||
         GetFileAttributesW(settings) == INVALID_FILE_ATTRIBUTES;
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
  if (PortMissing(install) && MsiSetPropertyA(install, "COMPORTMISSING", "1") != ERROR_SUCCESS) {
    return ERROR_INSTALL_FAILURE;
  }
  return ERROR_SUCCESS;
}
