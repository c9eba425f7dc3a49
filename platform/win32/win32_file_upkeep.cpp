// Upkeep of a growing file on Win32: only Tockwise links this.
#include <windows.h>

#include "platform/file_upkeep.h"

namespace platform {
namespace {

HANDLE native(Handle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

bool move_to(Handle file, std::uint64_t offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(native(file), distance, nullptr, FILE_BEGIN) != 0;
}

}  // namespace

bool file_size(Handle file, std::uint64_t& size) {
  LARGE_INTEGER value;
  if (!GetFileSizeEx(native(file), &value)) return false;
  size = static_cast<std::uint64_t>(value.QuadPart);
  return true;
}

bool read_at(Handle file, std::uint64_t offset, void* data, std::uint32_t length,
             std::uint32_t& got) {
  got = 0;
  if (!move_to(file, offset)) return false;
  DWORD count = 0;
  const BOOL ok = ReadFile(native(file), data, length, &count, nullptr);
  got = ok ? count : 0;
  return ok != 0;
}

bool cut_file(Handle file, std::uint64_t size) {
  return move_to(file, size) && SetEndOfFile(native(file)) != 0;
}

bool replace_file(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace platform
