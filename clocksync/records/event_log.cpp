#include "clocksync/records/event_log.h"

#include <cstdio>
#include <cstring>

#include "clocksync/records/file_path.h"
#include "clocksync/records/rotation.h"
#include "clocksync/settings/state.h"
#include "platform/clock.h"
#include "platform/file_upkeep.h"
#include "platform/files.h"
#include "platform/thread_lock.h"

namespace {

// Room for the stamp, the longest text any caller hands over (a setting
// message around a 1022-character sentence) and the line end.
constexpr std::size_t kLineSize = 1200;

// Where a full log goes; empty (no rotation) until StartNewLog has built it.
char oldLogPath[kPathSize];

void append(char* line, std::size_t size, const char* text) {
  const std::size_t used = std::strlen(line);
  std::snprintf(line + used, size - used, "%s", text);
}

platform::Handle OpenLog() {
  const platform::Handle file =
      platform::create_file(programState.logPath, platform::kGenericWrite, platform::kFileShareRead,
                            platform::kOpenAlways, 0);
  if (file != platform::kInvalidHandle) platform::seek_to_end(file);
  return file;
}

// The stamped line, cut to fit, ending in "\r\n"; the clock is read here.
void BuildLine(const char* text, char (&line)[kLineSize]) {
  line[0] = '\0';
  FormatUtcStamp(line, sizeof line);
  append(line, sizeof line - 2, text);
  append(line, sizeof line, "\r\n");
}

void WriteWhole(platform::Handle file, const char* line) {
  std::uint32_t written = 0;
  platform::write_file(file, line, static_cast<std::uint32_t>(std::strlen(line)), written);
}

// A log that the line would take past the limit is moved aside and begun
// anew with a line that says so. When it cannot be moved (a viewer holds it
// without delete sharing) the line is appended all the same, and the next
// line tries again.
platform::Handle RotateIfFull(platform::Handle file, std::size_t length) {
  std::uint64_t size = 0;
  if (!platform::file_size(file, size) || !RotationDue(size, length)) return file;
  platform::close_handle(file);
  const bool moved = MoveAside(programState.logPath, oldLogPath);
  file = OpenLog();
  if (moved && file != platform::kInvalidHandle) {
    char line[kLineSize];
    BuildLine(kLogContinued, line);
    WriteWhole(file, line);
  }
  return file;
}

// The clock is read after the file was opened. A text too long for the line
// is cut, and the line still ends in "\r\n".
void WriteLine(const char* text) {
  platform::Handle file = OpenLog();
  char line[kLineSize];
  BuildLine(text, line);
  if (file == platform::kInvalidHandle) return;
  file = RotateIfFull(file, std::strlen(line));
  if (file == platform::kInvalidHandle) return;
  WriteWhole(file, line);
  platform::close_handle(file);
}

}  // namespace

void FormatUtcStamp(char* text, std::size_t size) {
  platform::SystemTime now{};
  platform::get_system_time(now);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02i:%02i:%02i.%03iz ", now.wHour, now.wMinute, now.wSecond,
                now.wMilliseconds);
  append(text, size, stamp);
}

void WriteLogLine(const char* text) {
  // The console's control handler writes its line from a thread of its own;
  // while one line is being written the other's open would fail.
  platform::take_lock(platform::ThreadLock::kLog);
  WriteLine(text);
  platform::release_lock(platform::ThreadLock::kLog);
}

// The old name is 4 characters longer: in a directory where only the log's
// own name fits, the log is started afresh and never moved aside.
bool BuildLogPaths(const char* directory) {
  BuildFilePath(oldLogPath, sizeof oldLogPath, directory, kOldLogFileName);
  return BuildFilePath(programState.logPath, kPathSize, directory, kLogFileName);
}

// A log that cannot be moved aside (a viewer holds it, or holds the old one)
// is appended to: nothing is deleted. Only where the old name does not fit
// is the log begun afresh.
void StartNewLog() {
  if (oldLogPath[0] == '\0') {
    platform::delete_file(programState.logPath);
  } else {
    MoveAside(programState.logPath, oldLogPath);
  }
  WriteLogLine("Program startup");
}
