// The last error of a failed platform call.
#pragma once

#include <cstdint>

namespace platform {

// GetLastError: the Win32 error code the latest failed call left on this
// thread. Read it right after the call that failed; a call that succeeds may
// or may not change it.
std::uint32_t last_error();

}  // namespace platform
