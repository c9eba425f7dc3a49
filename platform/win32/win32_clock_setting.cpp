// Setting the system clock on Win32: only Tockwise links this.
#include <windows.h>

#include "platform/clock.h"

namespace platform {

bool set_system_time(const SystemTime& time) {
  const SYSTEMTIME t{time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
                     time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
  return SetSystemTime(&t) != 0;
}

}  // namespace platform
