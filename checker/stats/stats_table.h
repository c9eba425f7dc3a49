// The rows of Tockwise's statistics file, one per setting of the clock:
// utc,correction_ms,delay_ms,age_ms,talker,quality,satellites,hdop,interval_min
// with CR LF line ends.
#pragma once

#include <cstdint>

constexpr const char* kStatsHeader =
    "utc,correction_ms,delay_ms,age_ms,talker,quality,satellites,hdop,interval_min";
constexpr const char* kOldStatsName = "Tockwise-stats.old.csv";
// A year of one setting a minute; one a second for twelve days.
constexpr int kStatsRowSlots = 1 << 20;

struct StatsRow {
  std::int64_t utcMs;         // the clock value set, ms since 1970-01-01 UTC
  std::int64_t correctionMs;  // new clock value minus the PC clock before
  std::int32_t delayMs;       // Tockwise's own: line feed seen -> clock set
  std::int32_t intervalMin;   // GPSTSyncInterval in force
  bool steered;               // a minute of a steered clock (SteerClock=1): one field
  double ratePpm;             // more, rate_ppm, the rate it was given; nothing was set
};

// A minute of a steered clock: when, its mean measured error as a correction
// (positive: the PC clock was behind) and the rate given.
struct SteeredRow {
  std::int64_t utcMs;
  std::int64_t correctionMs;
  double ratePpm;
};

struct StatsTable {
  int count;
  int malformed;  // rows skipped for their form
  int cut;        // last lines without their line end (a power loss)
  int leftOut;    // rows beyond kStatsRowSlots
  int filesRead;
  bool badHeader;  // a file whose first line is not kStatsHeader (nothing read from it)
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
