#include "clocksync/records/event_log.h"

#include <cstdio>
#include <cstring>

#include "clocksync/settings/state.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

// Room for the stamp, the longest text any caller hands over (a setting
// message around a 1022-character sentence) and the line end.
constexpr std::size_t kLineSize = 1200;

void append(char* line, std::size_t size, const char* text) {
  const std::size_t used = std::strlen(line);
  std::snprintf(line + used, size - used, "%s", text);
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
  const platform::Handle file =
      platform::create_file(programState.logPath, platform::kGenericWrite, platform::kFileShareRead,
                            platform::kOpenAlways, 0);
  if (file != platform::kInvalidHandle) platform::seek_to_end(file);

  // The clock is read after the file was opened. A text too long for the
  // line is cut, and the line still ends in "\r\n".
  char line[kLineSize] = "";
  FormatUtcStamp(line, sizeof line);
  append(line, sizeof line - 2, text);
  append(line, sizeof line, "\r\n");

  if (file == platform::kInvalidHandle) return;
  std::uint32_t written = 0;
  platform::write_file(file, line, static_cast<std::uint32_t>(std::strlen(line)), written);
  platform::close_handle(file);
}
