// What Tockwise.log says of the clock: Tockwise's start and end, its last
// setting, the steering, and the problems it named and whether they ended.
// Its lines carry the time of day alone; each is counted on a day of its
// own, one more at each midnight the lines cross, and put on the calendar
// by the day of the log's last write.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clocksync/diagnostics/log_line_kind.h"

// Room for a problem's line (a diagnostic line is at most 319 characters)
// and for any line the log holds.
constexpr std::size_t kQuotedLineSize = 320;
constexpr std::size_t kLogLineSize = 1200;

struct LogTime {
  bool known;
  std::int32_t day;  // counted from the first line read
  std::int32_t msOfDay;
};

struct LogProblem {
  bool named;
  LogTime at;
  char text[kQuotedLineSize];
  bool ended;  // its end line came after it
  LogTime endedAt;
  char end[kQuotedLineSize];
};

struct LogFacts {
  int lines;        // stamped lines read
  bool continued;   // it begins by continuing a full log
  LogTime started;  // "Program startup"
  LogTime ended;    // "Program shutdown" as its last line
  int settings;     // setting lines
  LogTime lastSetting;
  bool steering;  // started and not released
  bool locked;    // ... and locked since it started
  LogTime lockedAt;
  double lockErrorMs;  // the lock line's figures
  double lockRatePpm;
  LogProblem link;        // the receiver link's last problem
  LogProblem refusal;     // Windows refused to set the clock
  LogProblem once;        // the last problem named once, with no end line
  bool notHeld;           // one said the clock does not keep the time it is set to
  LogLineKind lastNamed;  // which of the three came last (kOther: none)
  LogTime lastLine;
  // The reader's own.
  std::int32_t lastMs;
  char line[kLogLineSize + 1];
  std::size_t used;
  bool tooLong;
};

void StartLogFacts(LogFacts& facts);
// Reads the lines that end in these bytes; a last line without its line end
// (cut by a power loss) is never read.
void AddLogBytes(LogFacts& facts, const char* bytes, std::uint32_t length);

// A line's time as ms since 1970-01-01 UTC, the log's last line being the
// last written at writtenMs (the file's write time): on that day, or on the
// day before when its time of day is later than the write's.
std::int64_t LogTimeMs(const LogFacts& facts, const LogTime& time, std::int64_t writtenMs);
