// TockwiseCheck --status: how Tockwise keeps the clock now, read from what it
// leaves behind (its log and statistics file, whichever are there) and the
// service's state, while the service goes on holding the port.
#pragma once

#include <cstdint>

#include "checker/stats/stats_summary.h"
#include "checker/stats/stats_table.h"
#include "checker/status/log_facts.h"
#include "clocksync/settings/state.h"
#include "platform/clock.h"
#include "platform/time_rights.h"

// The exit codes a script can use; 2 stays TockwiseCheck's bad arguments.
enum class StatusVerdict {
  kKept = 0,        // set (or steered) within twice GPSTSyncInterval and 5 minutes
  kStale = 1,       // set before, but not since then
  kNeverSet = 3,    // no setting known
  kNotRunning = 4,  // neither the service nor Tockwise by hand runs
  kNotHeld = 5,     // set in time, but Tockwise found that the clock does not keep
                    // the time it is set to: another program sets it back
};

struct Status {
  std::int64_t nowMs;  // the PC clock, ms since 1970-01-01 UTC
  platform::ServiceState service;
  bool window;  // a console window titled Tockwise (Tockwise run by hand)
  // The files.
  char logPath[kPathSize];
  bool logRead;
  bool oldLogRead;  // Tockwise.old.log, which the log continues
  std::int64_t logWrittenMs;
  const LogFacts* log;  // null when not read
  char statsPath[kPathSize];
  const StatsTable* stats;  // null when not read
  const StatsSummary* summary;
  std::int32_t intervalMin;  // GPSTSyncInterval in force
  // What they say together.
  bool setKnown;
  std::int64_t setMs;  // the last setting
  bool correctionKnown;
  double correctionMs;
  bool steeredKnown;  // a steered minute's row
  std::int64_t steeredMs;
  double steerErrorMs;
  double steerRatePpm;
  bool steeredNow;      // steering runs and no problem is named
  std::int64_t lastMs;  // the last setting or steered minute
  bool lastSteered;     // ... which is a steered minute
  StatusVerdict verdict;
};

// A FILETIME (100 ns since 1601) as ms since 1970-01-01, as the statistics
// file counts.
std::int64_t FileTimeMs(const platform::FileTime& time);

// Tockwise runs: as the service, or by hand.
bool StatusRunning(const Status& status);
// The receiver link's problem or a refusal, named and not ended.
bool ProblemOpen(const LogFacts& log);

// Puts the files' facts together and decides the verdict.
void DecideStatus(Status& status);
