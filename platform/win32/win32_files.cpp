// Files, the current directory and profile files on Win32.
#include <windows.h>

#include "platform/files.h"

namespace platform {
namespace {
HANDLE native(Handle handle) {
  return reinterpret_cast<HANDLE>(handle);
}
}  // namespace

Handle create_file(const char* path, std::uint32_t access, std::uint32_t shareMode,
                   std::uint32_t disposition, std::uint32_t flagsAndAttributes) {
  HANDLE h =
      CreateFileA(path, access, shareMode, nullptr, disposition, flagsAndAttributes, nullptr);
  return reinterpret_cast<Handle>(h);
}

bool seek_to_end(Handle file) {
  return SetFilePointer(native(file), 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER;
}

bool write_file(Handle file, const void* data, std::uint32_t length, std::uint32_t& written) {
  DWORD count = 0;
  const BOOL ok = WriteFile(native(file), data, length, &count, nullptr);
  written = count;
  return ok != 0;
}

bool read_file(Handle file, void* data, std::uint32_t length, std::uint32_t& got) {
  DWORD count = 0;
  const BOOL ok = ReadFile(native(file), data, length, &count, nullptr);
  got = ok ? count : 0;
  return ok != 0;
}

bool close_handle(Handle handle) {
  return CloseHandle(native(handle)) != 0;
}

bool file_write_time(const char* path, FileTime& time) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
  time = FileTime{data.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwHighDateTime};
  return true;
}

bool delete_file(const char* path) {
  return DeleteFileA(path) != 0;
}

std::uint32_t get_current_directory(std::uint32_t size, char* buffer) {
  return GetCurrentDirectoryA(size, buffer);
}

std::uint32_t get_temp_path(std::uint32_t size, char* buffer) {
  return GetTempPathA(size, buffer);
}

std::uint32_t get_profile_string(const char* section, const char* key, const char* defaultText,
                                 char* buffer, std::uint32_t size, const char* path) {
  return GetPrivateProfileStringA(section, key, defaultText, buffer, size, path);
}

std::uint32_t get_profile_section(const char* section, char* buffer, std::uint32_t size,
                                  const char* path) {
  return GetPrivateProfileSectionA(section, buffer, size, path);
}

}  // namespace platform
