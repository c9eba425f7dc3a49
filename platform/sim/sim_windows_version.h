// Controls of the simulated Windows version, for tests only. By default
// Windows 10 (10.0, build 19045).
#pragma once

#include "platform/windows_version.h"

namespace sim {

void set_windows_version(const platform::WindowsVersion& version);

}  // namespace sim
