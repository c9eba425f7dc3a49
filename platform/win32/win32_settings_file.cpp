// Finding and changing a settings file on Win32.
#include <windows.h>

#include "platform/settings_file.h"

namespace platform {

std::uint32_t get_program_path(char* buffer, std::uint32_t size) {
  const DWORD length = GetModuleFileNameA(nullptr, buffer, size);
  // A path cut to the buffer comes back with the buffer's full length.
  return length < size ? length : 0;
}

bool write_profile_string(const char* section, const char* key, const char* value,
                          const char* path) {
  return WritePrivateProfileStringA(section, key, value, path) != 0;
}

bool copy_file(const char* from, const char* to) {
  return CopyFileA(from, to, FALSE) != 0;
}

}  // namespace platform
