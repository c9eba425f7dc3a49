#include "clocksync/gga_sync.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clocksync/clock_steering.h"
#include "clocksync/diagnostics/diagnostics.h"
#include "clocksync/diagnostics/hold_watch.h"
#include "clocksync/jump_follow.h"
#include "clocksync/link/date_rule.h"
#include "clocksync/link/receiver_date.h"
#include "clocksync/records/event_log.h"
#include "clocksync/records/setting_stats.h"
#include "clocksync/settings/receiver_settings.h"
#include "clocksync/settings/state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/error.h"

namespace {

constexpr std::size_t kTimeFieldMin = 6;  // hhmmss
constexpr int kLastSecond = 59;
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

bool IntervalHasPassed(std::uint32_t now) {
  if (programState.lastSyncTick == 0) return true;
  const std::uint32_t elapsed = now - programState.lastSyncTick;
  const std::uint32_t limit = static_cast<std::uint32_t>(programState.syncIntervalMinutes) * 60000u;
  return elapsed > limit;
}

// The sentence's time of day: the hour, minute and second pieces as the
// message shows them, and the fraction of the second in milliseconds.
struct SentenceTime {
  char pieces[3][3];
  int milliseconds;
};

// The fraction after "hhmmss", regex (\.[0-9]*)?: any number of digits, read
// to the millisecond (digits after the third are dropped). A fraction that is
// not one is refused, as a cut time is: it must never set a wrong time.
bool ReadFraction(const char* rest, int& milliseconds) {
  milliseconds = 0;
  if (*rest == '\0') return true;
  if (*rest != '.') return false;
  int weight = 100;
  for (const char* p = rest + 1; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    milliseconds += (*p - '0') * weight;
    weight /= 10;
  }
  return true;
}

// Whether the field's first six characters, "hhmmss", are all digits: a blank
// or a sign in them would be read by atoi as some other time.
bool TimeDigits(const Field& timeField) {
  for (std::size_t i = 0; i < kTimeFieldMin; ++i) {
    if (timeField[i] < '0' || timeField[i] > '9') return false;
  }
  return true;
}

// The hour, minute and second pieces of the time field "hhmmss[.sss]", two
// digits each, and its fraction. A shorter field, or one whose first six
// characters are not all digits, is refused: a cut or garbled time must never
// set the clock. So is a leap second, 23:59:60: Windows counts no 60th second
// (unless told to), and the next second's sentence sets the clock as usual.
bool SplitTime(const Field& timeField, SentenceTime& time) {
  if (std::strlen(timeField) < kTimeFieldMin) return false;
  if (!TimeDigits(timeField)) return false;
  for (int i = 0; i < 3; ++i) {
    time.pieces[i][0] = timeField[2 * i];
    time.pieces[i][1] = timeField[2 * i + 1];
    time.pieces[i][2] = '\0';
  }
  if (std::atoi(time.pieces[2]) > kLastSecond) return false;
  return ReadFraction(timeField + kTimeFieldMin, time.milliseconds);
}

std::int32_t SecondOfDay(const SentenceTime& time) {
  return std::atoi(time.pieces[0]) * 3600 + std::atoi(time.pieces[1]) * 60 +
         std::atoi(time.pieces[2]);
}

// The new clock value, and the clocks it was taken from, as FILETIME units.
struct Setting {
  platform::SystemTime value;
  std::int64_t units;          // the value
  std::int64_t pcUnits;        // the PC clock, read just before
  std::int64_t sentenceUnits;  // the sentence's own time of day, on that date
  bool dateCorrected;          // the receiver's date differs from the PC's
};

// The sentence's time of day on the date that puts it nearest the PC clock:
// yesterday, today or tomorrow.
std::int64_t NearestDay(std::int64_t units, std::int64_t pcUnits) {
  const std::int64_t distance = units - pcUnits;
  if (distance > kHalfDay) return units - kUnitsPerDay;
  if (distance < -kHalfDay) return units + kUnitsPerDay;
  return units;
}

// With GPSSetDate=1, the same time of day on the receiver's date, when the
// latest RMC or ZDA agrees with the sentence (receiver_date.h); otherwise
// the nearest day.
std::int64_t ChosenDay(const SentenceTime& time, const platform::SystemTime& pcDate,
                       std::int64_t units, std::uint32_t seenTick, std::int64_t nearest) {
  std::int64_t receiverDay = 0;
  if (!receiverSettings.setDate || !DateForGga(SecondOfDay(time), seenTick, receiverDay)) {
    return nearest;
  }
  const std::int64_t pcDay = DayNumber(pcDate.wYear, pcDate.wMonth, pcDate.wDay);
  return units + (receiverDay - pcDay) * kUnitsPerDay;
}

// The new clock value: the sentence's time of day on the date that puts it
// nearest the PC clock (yesterday, today or tomorrow), plus the receiver's
// delay (GPSTimeOffsetMs, one second unless set). The date comes from the PC
// clock, so a sentence just across midnight from it belongs to the
// neighbouring day, not to a time almost a day away; the delay then carries
// into the next second, day or year, or borrows back, as it must. With
// GPSSetDate=1 the date comes from the receiver when it can.
bool NewClockValue(const SentenceTime& time, std::uint32_t seenTick, Setting& setting) {
  platform::FileTime nowTime{};
  platform::get_precise_system_time(nowTime);
  platform::SystemTime now{};
  if (!platform::file_time_to_system_time(nowTime, now)) return false;
  platform::SystemTime candidate = now;
  candidate.wHour = static_cast<std::uint16_t>(std::atoi(time.pieces[0]));
  candidate.wMinute = static_cast<std::uint16_t>(std::atoi(time.pieces[1]));
  candidate.wSecond = static_cast<std::uint16_t>(std::atoi(time.pieces[2]));
  candidate.wMilliseconds = static_cast<std::uint16_t>(time.milliseconds);

  platform::FileTime candidateTime{};
  if (!platform::system_time_to_file_time(candidate, candidateTime)) return false;

  setting.pcUnits = ToUnits(nowTime);
  const std::int64_t units = ToUnits(candidateTime);
  const std::int64_t nearest = NearestDay(units, setting.pcUnits);
  setting.sentenceUnits = ChosenDay(time, now, units, seenTick, nearest);
  setting.dateCorrected = setting.sentenceUnits != nearest;
  setting.units = setting.sentenceUnits + receiverSettings.timeOffsetMs * kUnitsPerMs;
  return platform::file_time_to_system_time(FromUnits(setting.units), setting.value);
}

void ReportSetting(const SentenceTime& time, const char* text) {
  char message[kMessageSize];
  const int length =
      std::snprintf(message, sizeof message, "System time synchronized at %s:%s:%sz (%s)\n",
                    time.pieces[0], time.pieces[1], time.pieces[2], text);
  if (length < 0) return;
  platform::write_stdout(message, static_cast<std::uint32_t>(std::strlen(message)));
  WriteLogLine(message);
}

// The setting's row of the statistics file (when it is kept).
void KeepSetting(const Setting& setting, std::uint32_t seenTick, const char* text) {
  SettingFacts facts{};
  facts.value = setting.value;
  facts.correctionUnits = setting.units - setting.pcUnits;
  facts.preciseReading = platform::precise_system_time_available();
  facts.delayMs = programState.lastSyncTick - seenTick;
  facts.ageMs = (setting.units - setting.sentenceUnits) / kUnitsPerMs;
  facts.text = text;
  std::uint32_t error = 0;
  if (!KeepSettingRow(facts, error)) NoteStatisticsUnwritable(error);
}

}  // namespace

// The tick count is read once as the sentence comes in, right after its line
// feed was read: the interval is measured from it, and the program's own
// delay up to the setting.
void SyncClockFromGga(const char* text) {
  const std::uint32_t seenTick = platform::tick_count();
  if (!NmeaChecksumOk(text)) return;

  Field timeField;
  Field fixField;
  if (!CopyNmeaField(text, 1, timeField) || !CopyNmeaField(text, 6, fixField)) return;
  if (!FixQualityAccepted(fixField)) return;
  // A date the receiver corrects does not wait for the interval, nor does a
  // jump; a steered clock is measured by every GGA.
  const bool due = IntervalHasPassed(seenTick);
  const bool steered = ClockIsSteered();

  SentenceTime time{};
  Setting setting{};
  if (!SplitTime(timeField, time)) return;
  if (!NewClockValue(time, seenTick, setting)) return;
  // A date put right is a setting, steered or not: the steering measures
  // the time of day.
  if (steered && !setting.dateCorrected) {
    NoteClockSteered(static_cast<double>(setting.pcUnits - setting.units) / kUnitsPerMs);
    SteerClockFromGga(seenTick, setting.pcUnits - setting.units, setting.value, text);
    return;
  }
  const GgaReading gga{seenTick, setting.sentenceUnits, setting.pcUnits, setting.units};
  const bool setsAnyway = due || setting.dateCorrected;
  if (!FollowsJump(gga, setsAnyway) && !setsAnyway) return;
  if (!setting.dateCorrected &&
      StartSteeringWithoutSetting(seenTick, setting.pcUnits - setting.units, setting.value, text)) {
    NoteSettingMade((setting.units - setting.pcUnits) / kUnitsPerMs);
    return;
  }
  if (!platform::set_system_time(setting.value)) {
    NoteSettingRefused(platform::last_error());
    return;
  }
  programState.lastSyncTick = platform::tick_count();
  NoteSettingForJumps(gga, setting.units);
  NoteSettingMade((setting.units - setting.pcUnits) / kUnitsPerMs);

  ReportSetting(time, text);
  KeepSetting(setting, seenTick, text);
  WatchSettingHold(setting.units / kUnitsPerMs,
                   static_cast<double>(setting.units - setting.pcUnits) / kUnitsPerMs);
  StartClockSteering();
  if (!steered && !setting.dateCorrected) NoteFirstSetting(setting.units - setting.pcUnits);
}
