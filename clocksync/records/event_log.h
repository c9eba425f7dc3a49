// The event log: one time-stamped line per event, appended to the file named
// by programState.logPath (Tockwise.log by default). Not the Windows Event
// Log, to which the service and service-mode diagnostics also write
// (platform/windows_event_log.h).
#pragma once

#include <cstddef>

// Length of the stamp "hh:mm:ss.mmmz " that begins every line.
constexpr std::size_t kStampLength = 14;

// The log's names, and the first line of one that continues a full one.
constexpr char kLogFileName[] = "Tockwise.log";
constexpr char kOldLogFileName[] = "Tockwise.old.log";
constexpr char kLogContinued[] = "Tockwise.log continues from Tockwise.old.log";

// Appends stamp, text and "\r\n" as one line. Never reports a failure: a line
// that cannot be written is lost and the program goes on.
void WriteLogLine(const char* text);

// Builds the paths of Tockwise.log and of Tockwise.old.log, which takes the
// previous run's log and a full one, in the directory. False, with the path
// emptied, when the log's does not fit.
bool BuildLogPaths(const char* directory);

// Keeps the previous run's log as Tockwise.old.log (replacing an older one;
// appended to when it cannot be moved) and begins the new one with "Program
// startup". A log larger than kRotationLimit is moved there too, and the new
// one's first line says that it continues.
void StartNewLog();

// Reads the UTC clock and appends the 14-character stamp to text, whose
// buffer holds size bytes; nothing is written past it.
void FormatUtcStamp(char* text, std::size_t size);
