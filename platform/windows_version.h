// Which Windows this is.
#pragma once

#include <cstdint>

namespace platform {

struct WindowsVersion {
  std::uint32_t major;  // 6.1 is Windows 7, 6.2 Windows 8, 10.0 Windows 10 and 11
  std::uint32_t minor;
  std::uint32_t build;
};

// The version Windows itself reports (RtlGetVersion, which no manifest
// changes); GetVersionExA's where that cannot be had.
WindowsVersion windows_version();

}  // namespace platform
