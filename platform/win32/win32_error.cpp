// The last error on Win32.
#include <windows.h>

#include "platform/error.h"

namespace platform {

std::uint32_t last_error() {
  return GetLastError();
}

}  // namespace platform
