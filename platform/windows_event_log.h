// The Windows Event Log: events of the source "Tockwise" in the Application
// log, for administrators who watch many PCs with event forwarding. This is
// not Tockwise.log, the program's own log file (clocksync/records/event_log.h).
#pragma once

#include <cstdint>

namespace platform {

// The level an event shows in Event Viewer (EVENTLOG_*_TYPE).
enum class EventLevel : std::uint16_t {
  kError = 0x0001,
  kWarning = 0x0002,
  kInformation = 0x0004,
};

// RegisterEventSourceA for the source "Tockwise", ReportEventA with the one
// insert string text, DeregisterEventSource: one event in the Application
// log. False when the source cannot be opened or the write fails; nothing
// else happens then. The message table that gives the ids their words is in
// SvcTockwise.exe, which the source's registration names.
bool report_event(EventLevel level, std::uint32_t eventId, const char* text);

}  // namespace platform
