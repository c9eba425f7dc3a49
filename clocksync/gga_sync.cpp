#include "clocksync/gga_sync.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clocksync/diagnostics.h"
#include "clocksync/event_log.h"
#include "clocksync/receiver_settings.h"
#include "clocksync/state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/error.h"

namespace {

constexpr std::size_t kTimeFieldMin = 6;  // hhmmss
constexpr std::size_t kMessageSize = 64 + kSentenceMax;
constexpr std::int64_t kUnitsPerSecond = 10000000;  // FILETIME counts 100 ns
constexpr std::int64_t kUnitsPerMs = kUnitsPerSecond / 1000;
constexpr std::int64_t kUnitsPerDay = 86400 * kUnitsPerSecond;
constexpr std::int64_t kHalfDay = kUnitsPerDay / 2;

using Field = NmeaField;

std::int64_t ToUnits(const platform::FileTime& time) {
  return static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
}

platform::FileTime FromUnits(std::int64_t units) {
  const auto bits = static_cast<std::uint64_t>(units);
  return platform::FileTime{static_cast<std::uint32_t>(bits),
                            static_cast<std::uint32_t>(bits >> 32)};
}

bool IntervalHasPassed() {
  if (programState.lastSyncTick == 0) return true;
  const std::uint32_t elapsed = platform::tick_count() - programState.lastSyncTick;
  const std::uint32_t limit = static_cast<std::uint32_t>(programState.syncIntervalMinutes) * 60000u;
  return elapsed > limit;
}

// The hour, minute and second pieces of the time field "hhmmss[.ss]", two
// characters each; anything after the sixth character is ignored. A shorter
// field is refused: a cut time must never set the clock.
bool SplitTime(const Field& timeField, char (&pieces)[3][3]) {
  if (std::strlen(timeField) < kTimeFieldMin) return false;
  for (int i = 0; i < 3; ++i) {
    pieces[i][0] = timeField[2 * i];
    pieces[i][1] = timeField[2 * i + 1];
    pieces[i][2] = '\0';
  }
  return true;
}

// The new clock value: the sentence's time of day on the date that puts it
// nearest the PC clock (yesterday, today or tomorrow), plus the receiver's
// delay (GPSTimeOffsetMs, one second unless set). The date comes from the PC
// clock, so a sentence just across midnight from it belongs to the
// neighbouring day, not to a time almost a day away; the delay then carries
// into the next second, day or year, or borrows back, as it must.
bool NewClockValue(const char (&pieces)[3][3], platform::SystemTime& value) {
  platform::SystemTime now{};
  platform::get_system_time(now);
  platform::SystemTime candidate = now;
  candidate.wHour = static_cast<std::uint16_t>(std::atoi(pieces[0]));
  candidate.wMinute = static_cast<std::uint16_t>(std::atoi(pieces[1]));
  candidate.wSecond = static_cast<std::uint16_t>(std::atoi(pieces[2]));
  candidate.wMilliseconds = 0;

  platform::FileTime candidateTime{};
  platform::FileTime nowTime{};
  if (!platform::system_time_to_file_time(candidate, candidateTime)) return false;
  if (!platform::system_time_to_file_time(now, nowTime)) return false;

  std::int64_t units = ToUnits(candidateTime);
  const std::int64_t distance = units - ToUnits(nowTime);
  if (distance > kHalfDay) units -= kUnitsPerDay;
  if (distance < -kHalfDay) units += kUnitsPerDay;
  units += receiverSettings.timeOffsetMs * kUnitsPerMs;
  return platform::file_time_to_system_time(FromUnits(units), value);
}

void ReportSetting(const char (&pieces)[3][3], const char* text) {
  char message[kMessageSize];
  const int length =
      std::snprintf(message, sizeof message, "System time synchronized at %s:%s:%sz (%s)\n",
                    pieces[0], pieces[1], pieces[2], text);
  if (length < 0) return;
  platform::write_stdout(message, static_cast<std::uint32_t>(std::strlen(message)));
  WriteLogLine(message);
}

}  // namespace

void SyncClockFromGga(const char* text) {
  if (!NmeaChecksumOk(text)) return;

  Field timeField;
  Field fixField;
  if (!CopyNmeaField(text, 1, timeField) || !CopyNmeaField(text, 6, fixField)) return;
  if (!FixQualityAccepted(fixField)) return;
  if (!IntervalHasPassed()) return;

  char pieces[3][3];
  platform::SystemTime value{};
  if (!SplitTime(timeField, pieces)) return;
  if (!NewClockValue(pieces, value)) return;
  if (!platform::set_system_time(value)) {
    NoteSettingRefused(platform::last_error());
    return;
  }
  programState.lastSyncTick = platform::tick_count();
  NoteSettingMade();

  ReportSetting(pieces, text);
}
