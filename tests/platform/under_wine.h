// Whether the contract tests run under Wine, whose platform differs from
// Windows' in a few places the logic never reaches; rows stating Windows'
// behaviour there are skipped under it.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

namespace test {

inline bool UnderWine() {
#ifdef _WIN32
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace test
