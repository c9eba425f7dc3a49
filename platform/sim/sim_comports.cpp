// Simulated COM port list and opening: the present simulated ports are the
// ones the system lists.
#include <cstdio>

#include "platform/comports.h"
#include "platform/files.h"
#include "platform/sim/sim_serial.h"

namespace platform {

int list_com_ports(int* numbers, int capacity) {
  constexpr int kHighestPort = 255;
  int count = 0;
  for (int number = 1; number <= kHighestPort && count < capacity; ++number) {
    char name[16];
    std::snprintf(name, sizeof name, "\\\\.\\COM%d", number);
    if (sim::serial_presence(name).present) numbers[count++] = number;
  }
  return count;
}

PortOpenResult open_com_port(const char* deviceName, Handle& port, std::uint32_t& error) {
  constexpr std::uint32_t kErrorAccessDenied = 5;
  constexpr std::uint32_t kErrorGenFailure = 31;
  port = create_file(deviceName, kGenericRead, 0, kOpenExisting, 0);
  error = 0;
  if (port != kInvalidHandle) return PortOpenResult::kOpened;
  const sim::SerialPresence presence = sim::serial_presence(deviceName);
  if (!presence.present) {
    error = static_cast<std::uint32_t>(kErrorFileNotFound);
    return PortOpenResult::kAbsent;
  }
  if (presence.open) {
    error = kErrorAccessDenied;
    return PortOpenResult::kInUse;
  }
  error = kErrorGenFailure;
  return PortOpenResult::kRefused;
}

}  // namespace platform
