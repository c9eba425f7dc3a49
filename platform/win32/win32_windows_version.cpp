// The Windows version on Win32.
#include <windows.h>

#include "platform/windows_version.h"

namespace platform {
namespace {

using ReadVersion = LONG(WINAPI*)(OSVERSIONINFOW*);

// GetVersionExA answers 6.2 on every Windows after 8 unless the program's
// manifest names them; ntdll's own call tells the truth. Looked up, as it is
// not in the import libraries.
ReadVersion LookUpVersionReader() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (ntdll == nullptr) return nullptr;
  const FARPROC found = GetProcAddress(ntdll, "RtlGetVersion");
  return reinterpret_cast<ReadVersion>(reinterpret_cast<void (*)()>(found));
}

}  // namespace

WindowsVersion windows_version() {
  const ReadVersion reader = LookUpVersionReader();
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (reader != nullptr && reader(&info) == 0) {
    return WindowsVersion{info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
  }
  OSVERSIONINFOA plain{};
  plain.dwOSVersionInfoSize = sizeof plain;
  if (!GetVersionExA(&plain)) return WindowsVersion{0, 0, 0};
  return WindowsVersion{plain.dwMajorVersion, plain.dwMinorVersion, plain.dwBuildNumber};
}

}  // namespace platform
