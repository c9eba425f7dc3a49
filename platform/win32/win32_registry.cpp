// Registry reads on Win32.
#include <windows.h>

#include "platform/registry.h"

namespace platform {

long reg_open_key(Handle root, const char* subkey, std::uint32_t options, std::uint32_t access,
                  Handle& key) {
  HKEY opened = nullptr;
  const LONG result = RegOpenKeyExA(reinterpret_cast<HKEY>(root), subkey, options, access, &opened);
  key = reinterpret_cast<Handle>(opened);
  return result;
}

long reg_get_value(Handle key, const char* subkey, const char* value, std::uint32_t flags,
                   void* data, std::uint32_t& size) {
  DWORD bytes = size;
  const LONG result =
      RegGetValueA(reinterpret_cast<HKEY>(key), subkey, value, flags, nullptr, data, &bytes);
  size = bytes;
  return result;
}

long reg_enum_key(Handle key, std::uint32_t index, char* name, std::uint32_t& size) {
  DWORD chars = size;
  const LONG result = RegEnumKeyExA(reinterpret_cast<HKEY>(key), index, name, &chars, nullptr,
                                    nullptr, nullptr, nullptr);
  size = chars;
  return result;
}

long reg_close_key(Handle key) {
  return RegCloseKey(reinterpret_cast<HKEY>(key));
}

}  // namespace platform
