// The rows of Tockwise's statistics file, one per setting of the clock:
// utc,correction_ms,delay_ms,age_ms,talker,quality,satellites,hdop,interval_min,
// correction_us,clock_reading with CR LF line ends. Files written before the
// last two columns came are read too: their corrections are whole ms of a
// clock read with its tick. A steered clock (SteerClock=1) adds a row a
// minute with one field more, the rate it was given in ppm ("+12.8").
#pragma once

#include <cstdint>

constexpr const char* kStatsHeader =
    "utc,correction_ms,delay_ms,age_ms,talker,quality,satellites,hdop,interval_min,"
    "correction_us,clock_reading";
constexpr const char* kWholeMsStatsHeader =
    "utc,correction_ms,delay_ms,age_ms,talker,quality,satellites,hdop,interval_min";
// A reading that moves with the clock tick (15.625 ms on most PCs) and is cut
// to the ms lags the clock by up to this much.
constexpr double kTickReadingLagMs = 15.625 + 1;
constexpr const char* kStatsName = "Tockwise-stats.csv";
constexpr const char* kOldStatsName = "Tockwise-stats.old.csv";
// A year of one setting a minute; one a second for twelve days.
constexpr int kStatsRowSlots = 1 << 20;

struct StatsRow {
  std::int64_t utcMs;         // the clock value set, ms since 1970-01-01 UTC
  std::int64_t correctionMs;  // new clock value minus the PC clock before
  std::int32_t delayMs;       // Tockwise's own: line feed seen -> clock set
  std::int32_t intervalMin;   // GPSTSyncInterval in force (below 0 in old rows)
  double exactMs;             // the correction as precisely as the file has it
  double lagMs;               // the PC clock's reading lagged it by 0 up to this
  bool steered;               // a minute of a steered clock (SteerClock=1): one field
  double ratePpm;             // more, rate_ppm, the rate it was given; nothing was set
  int steeredBefore;          // the steered minutes read before this setting, in file order
};

// A minute of a steered clock: when, its mean measured error as a correction
// (positive: the PC clock was behind), or a step made in it, and the mean
// rate given over it.
struct SteeredRow {
  std::int64_t utcMs;
  std::int64_t correctionMs;
  double exactMs;  // the correction to the microsecond
  double lagMs;    // the reading lagged the clock by 0 up to this
  double ratePpm;
};

struct StatsTable {
  int count;
  int malformed;  // rows skipped for their form
  int cut;        // last lines without their line end (a power loss)
  int leftOut;    // rows beyond kStatsRowSlots
  int filesRead;
  bool badHeader;  // a file whose first line is no statistics header (nothing read from it)
  StatsRow rows[kStatsRowSlots];  // the settings
  int steeredCount;               // and the minutes of a steered clock, apart
  SteeredRow steered[kStatsRowSlots];
};

void ResetStatsTable(StatsTable& table);

// Parses one line without its CR LF; false for a malformed one.
bool ParseStatsRow(const char* line, StatsRow& row);

constexpr int kLongestStatsLine = 255;

// One file being read: the line so far.
struct StatsFileReader {
  char line[kLongestStatsLine + 2];
  int used;
  bool tooLong;
  bool first;    // the header line is next
  bool refused;  // the first line was no header: the rest is not read
};

void StartStatsFile(StatsFileReader& reader);
// Appends the rows that end in these bytes.
void AddStatsBytes(StatsTable& table, StatsFileReader& reader, const char* bytes,
                   std::uint32_t length);
// The file ended: a last line without its line end was cut and is skipped.
void EndStatsFile(StatsTable& table, StatsFileReader& reader);
