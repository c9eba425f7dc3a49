// COM ports: the ones the system lists, and opening one with the reason it
// could not be opened.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace platform {

// The numbers of the COM ports whose serial drivers have registered them
// (the "COMn" values under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM), rising, each
// once, at most `capacity` of them. 0 when there are none.
int list_com_ports(int* numbers, int capacity);

enum class PortOpenResult { kOpened, kAbsent, kInUse, kRefused };

// CreateFileA of the device for reading only, without sharing, synchronous,
// as the receiver link opens it. On failure the handle is kInvalidHandle, the
// result tells a missing device from one another program holds, and error is
// the Win32 error code (0 when opened).
PortOpenResult open_com_port(const char* deviceName, Handle& port, std::uint32_t& error);

}  // namespace platform
