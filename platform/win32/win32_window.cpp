// Windows on Win32: finding a top-level window.
#include <windows.h>

#include "platform/window.h"

namespace platform {

Handle find_window(const char* className, const char* windowName) {
  return reinterpret_cast<Handle>(FindWindowA(className, windowName));
}

}  // namespace platform
