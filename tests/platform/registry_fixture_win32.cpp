// The registry contract's set-up on Win32 (under Wine, in the sandbox's own
// prefix).
#include <windows.h>

#include "tests/platform/registry_fixture.h"

namespace fixture {
namespace {

void SetValue(const std::string& key, const std::string& name, DWORD type, const void* data,
              DWORD size) {
  HKEY opened = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &opened, nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExA(opened, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(opened);
}

}  // namespace

void SetExpandString(const std::string& key, const std::string& name, const std::string& text) {
  SetValue(key, name, REG_EXPAND_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

void SetString(const std::string& key, const std::string& name, const std::string& text) {
  SetValue(key, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

void SetDword(const std::string& key, const std::string& name, std::uint32_t value) {
  const DWORD data = value;
  SetValue(key, name, REG_DWORD, &data, sizeof data);
}

void SetEnvironment(const std::string& name, const std::string& value) {
  SetEnvironmentVariableA(name.c_str(), value.c_str());
}

}  // namespace fixture
