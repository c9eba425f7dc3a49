// The table of cases (receiver x PC clock x interval) and what each row
// measures: the reported figure beside the true one.
#pragma once

#include <string>
#include <vector>

#include "tests/figures/simulated_day.h"

namespace figures {

struct DayCase {
  const Receiver* receiver;
  const ClockCase* clock;
  int intervalMin;
};

struct DayRow {
  DayCase day;
  double trueDelayMs;
  int settingsReported;
  Report report;
  double trueDriftPpm;
  // The simulated day that follows with each suggested interval: the worst
  // error of the PC clock against the true time (-1: none suggested).
  double worstErrorMs[3];
  std::string followNotes;
};

struct CheckCase {
  const Receiver* receiver;
  const ClockCase* clock;
  int pcClockMs;       // the PC clock minus the true time
  bool offline;        // --offline: the burst's figure, whatever the PC clock
  int seconds;         // --seconds; 0: the default
  bool noneFromBurst;  // too few timed bursts: the burst gives no offset
};

// An offline PC whose clock was set by hand, following "Start here":
// TockwiseCheck --offline --write, then Tockwise with the file it wrote.
struct OfflineCase {
  const Receiver* receiver;
  int pcClockMs;  // the PC clock minus the true time, set by hand
};

struct OfflineRow {
  OfflineCase route;
  double trueDelayMs;
  int offsetMs;  // GPSTimeOffsetMs as written; -1: none written
  DayRun run;
};

// TockwiseCheck --ntp against a simulated server that keeps the true time,
// the PC clock off by pcClockMs: the delay by the server's clock.
struct ServerCheckCase {
  const Receiver* receiver;
  const ClockCase* clock;
  int pcClockMs;
};

struct CheckRow {
  CheckCase check;
  double trueDelayMs;
  CheckRun run;
};

// Tockwise with SteerClock=1 and Statistics=1, started `runs` times one
// after the other (a PC restarted), the PC clock startOffMs off at the first
// start and put jumpMs off by hand jumpAtHours into the day (0: never).
struct SteeredCase {
  const char* name;
  const Receiver* receiver;
  const ClockCase* clock;
  int intervalMin;  // GPSTSyncInterval, which steering leaves aside
  int runs;
  int startOffMs;
  double jumpAtHours;
  int jumpMs;
};

struct SteeredDayRow {
  SteeredCase day;
  double trueDelayMs;
  Report report;
  double trueDriftPpm;  // over the whole day
  // The day that follows with each suggested interval, stepping (-1: none).
  double worstErrorMs[3];
};

const std::vector<DayCase>& DayCases();
const std::vector<SteeredCase>& SteeredCases();
SteeredDayRow MeasureSteeredDay(const SteeredCase& day, double hours);
std::string SteeredLine(const SteeredDayRow& row);
const std::vector<CheckCase>& CheckCases();
const std::vector<OfflineCase>& OfflineCases();
const std::vector<ServerCheckCase>& ServerCheckCases();

DayRow MeasureDay(const DayCase& day, double hours);
CheckRow MeasureCheck(const CheckCase& check);
OfflineRow MeasureOfflineRoute(const OfflineCase& route, double hours);
CheckRow MeasureServerCheck(const ServerCheckCase& check);

// The latest a receiver's burst can start, as the program sees its first
// byte: its start and wander, the line feed's jitter, a USB adapter's wait.
double LatestBurstStartMs(const Receiver& receiver);

// The table as bench/run prints it.
std::string DayLine(const DayRow& row);
std::string CheckLine(const CheckRow& row);
std::string OfflineLine(const OfflineRow& row);
std::string ServerCheckLine(const CheckRow& row);

constexpr int kLimitsMs[3] = {10, 100, 500};

}  // namespace figures
