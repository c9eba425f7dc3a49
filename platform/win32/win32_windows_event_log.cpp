// The Windows Event Log on Win32.
#include <windows.h>

#include "platform/windows_event_log.h"

namespace platform {

bool report_event(EventLevel level, std::uint32_t eventId, const char* text) {
  HANDLE source = RegisterEventSourceA(nullptr, "Tockwise");
  if (source == nullptr) return false;
  const char* strings[1] = {text};
  const BOOL written =
      ReportEventA(source, static_cast<WORD>(level), 0, eventId, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(source);
  return written != FALSE;
}

}  // namespace platform
