// COM ports on Win32: the serial device map in the registry, and opening.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/comports.h"

namespace platform {
namespace {

constexpr DWORD kNameSize = 256;
constexpr DWORD kDataSize = 64;
constexpr int kHighestPort = 255;

// "COM7" gives 7; anything else (a driver may register other names) 0.
int PortNumber(const char* data) {
  if (std::strncmp(data, "COM", 3) != 0 || data[3] < '1' || data[3] > '9') return 0;
  char* end = nullptr;
  const long number = std::strtol(data + 3, &end, 10);
  return *end == '\0' && number <= kHighestPort ? static_cast<int>(number) : 0;
}

// Keeps the list rising and free of repeats.
int Insert(int* numbers, int count, int capacity, int number) {
  int at = 0;
  while (at < count && numbers[at] < number) ++at;
  if ((at < count && numbers[at] == number) || count == capacity) return count;
  std::memmove(numbers + at + 1, numbers + at, sizeof(int) * static_cast<std::size_t>(count - at));
  numbers[at] = number;
  return count + 1;
}

}  // namespace

int list_com_ports(int* numbers, int capacity) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS) {
    return 0;
  }
  int count = 0;
  for (DWORD index = 0;; ++index) {
    char name[kNameSize];
    char data[kDataSize];
    DWORD nameLength = sizeof name;
    DWORD dataLength = sizeof data - 1;
    DWORD type = 0;
    const LONG result = RegEnumValueA(key, index, name, &nameLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &dataLength);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;
    data[dataLength] = '\0';
    const int number = PortNumber(data);
    if (number > 0) count = Insert(numbers, count, capacity, number);
  }
  RegCloseKey(key);
  return count;
}

PortOpenResult open_com_port(const char* deviceName, Handle& port, std::uint32_t& error) {
  HANDLE h = CreateFileA(deviceName, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  port = reinterpret_cast<Handle>(h);
  error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  if (h != INVALID_HANDLE_VALUE) return PortOpenResult::kOpened;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return PortOpenResult::kAbsent;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return PortOpenResult::kInUse;
    default:
      return PortOpenResult::kRefused;
  }
}

}  // namespace platform
