// The statistics file: with Statistics=1 in Tockwise.ini, one CSV row per
// setting of the clock, appended to Tockwise-stats.csv beside the log and
// kept across runs (at 1,000,000 bytes it is moved to Tockwise-stats.old.csv
// and a new one is begun). Rows are written whole or not at all; a file that
// cannot be written is named once by a diagnostic line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clocksync/records/rotation.h"
#include "platform/clock.h"

constexpr std::uint64_t kStatsFileLimit = kRotationLimit;  // bytes
// correction_ms is whole milliseconds, cut toward zero, as files before
// correction_us had it; correction_us is the same to the microsecond, and
// clock_reading says how the PC clock was read: "precise" to 100 ns
// (Windows 8 and later), "tick" where it moves with the clock tick.
constexpr char kStatsHeader[] =
    "utc,correction_ms,delay_ms,age_ms,talker,quality,satellites,hdop,interval_min,"
    "correction_us,clock_reading\r\n";

// What one setting of the clock knows of itself.
struct SettingFacts {
  platform::SystemTime value;    // the new clock value set
  std::int64_t correctionUnits;  // the value minus the PC clock read just before, 100 ns
  bool preciseReading;           // the PC clock read to 100 ns, not with the clock tick
  std::uint32_t delayMs;         // the program's own: line feed seen to clock set
  std::int64_t ageMs;            // the value minus the sentence's own time of day
  const char* text;              // the sentence text
};

// Room for a row: the numbers and three receiver fields of at most 32
// characters each.
constexpr std::size_t kStatsRowSize = 256;
using StatsRow = char[kStatsRowSize];

// The row of one setting, "\r\n" included; interval is GPSTSyncInterval.
void FormatStatsRow(const SettingFacts& facts, std::int32_t interval, StatsRow& row);

// A minute of a steered clock (SteerClock=1): the same eleven fields, the
// clock value being the GPS time of the minute's last measurement,
// correction_ms and correction_us the minute's mean measured error turned
// into a correction (positive: the PC clock was behind), delay_ms 0 (nothing
// was set), and a twelfth field, the rate the clock was given in ppm
// ("+12.8"). A file holds both kinds; the header stays the settings' own.
struct SteeringFacts {
  SettingFacts minute;  // all but delayMs, which is 0
  double ratePpm;
};
void FormatSteeringRow(const SteeringFacts& facts, std::int32_t interval, StatsRow& row);

// Reads Statistics from the configuration file ("1" on; "0" or missing off;
// any other value is named on the console and counts as off) and builds the
// file's paths in the log's directory.
void LoadStatisticsSetting(const char* configPath, const char* directory);

// As at start-up, before the settings are read: no statistics file.
void TurnStatisticsOff();

// Appends the setting's row when Statistics is on. False, with the error of
// the call that failed, when the row could not be written whole.
bool KeepSettingRow(const SettingFacts& facts, std::uint32_t& error);

// Appends the minute's row when Statistics is on, as KeepSettingRow does.
bool KeepSteeringRow(const SteeringFacts& facts, std::uint32_t& error);

// The file's path (empty while Statistics is off).
const char* StatisticsPath();
