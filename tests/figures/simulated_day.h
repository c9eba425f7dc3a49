// A simulated day in which everything is known: a PC clock that drifts and
// wanders, a receiver whose delay is known, Tockwise setting the clock from
// it with Statistics=1, the report on the file it wrote, and TockwiseCheck
// on the same receiver. Each run gives the figures a user reads beside the
// truth they should show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/sim.h"

namespace figures {

// A receiver of one of the captured kinds (tests/data/nmea): one epoch of its
// sentences, timed on the line.
struct Receiver {
  const char* name;
  const char* capture;  // the file whose first epoch with a fix gives the sentences
  std::uint32_t baud;
  int epochsPerSecond;
  int burstStartMs;   // the burst's first byte after the receiver's epoch
  int startWanderMs;  // the start comes up to this much later, at random
  int jitterMs;       // and the line feed up to this much later again
  int usbLatencyMs;   // a USB adapter's latency timer; 0: a plain serial port
  int fillToMs;       // sentences added until the burst lasts this long; 0: as captured
};

struct ClockCase {
  const char* name;
  sim::PcClock model;
};

// One epoch's bytes and where its GGA's line feed is.
struct Burst {
  std::string bytes;
  std::size_t ggaEnd;  // index of the line feed
};

// The bytes of epoch k (its sentences' times are the epoch's).
Burst EpochBurst(const Receiver& receiver, std::int64_t k);
// On the time base (the true time, 0 at kStartUtc): the epoch, when its burst
// begins, and when its GGA's line feed reaches the program.
std::uint64_t EpochUs(const Receiver& receiver, std::int64_t k);
std::uint64_t BurstStartUs(const Receiver& receiver, std::int64_t k);
std::uint64_t LineFeedArrivalUs(const Receiver& receiver, std::int64_t k);
// The receiver's true delay: its epoch to its GGA's line feed reaching the
// program (the USB adapter's wait included), averaged, in ms.
double TrueDelayMs(const Receiver& receiver);

// The true time when the time base is 0.
constexpr platform::SystemTime kStartUtc{2024, 3, 2, 5, 0, 0, 0, 0};

struct DayRun {
  int settings = 0;
  std::vector<std::uint64_t> setAtUs;  // when each setting was made
  double worstErrorMs = 0;             // the PC clock against the true time, the worst seen
  // The PC clock minus the true time right after each setting: the least and
  // the most (positive: ahead).
  double setErrorMinMs = 0;
  double setErrorMaxMs = 0;
  std::uint64_t endUs = 0;
};

// Another program that sets the PC clock after each of Tockwise's settings
// (a virtual machine's time sync, another time tool): afterMs later it puts
// the clock offMs off the true time again. afterMs 0: there is none.
struct SetBack {
  std::uint64_t afterMs = 0;
  int offMs = 0;
};

// Tockwise for `hours` with GPSTSyncInterval=intervalMin and
// GPSTimeOffsetMs=offsetMs (Statistics=1 when statistics, SteerClock=1 when
// steer), the PC clock as the simulation holds it and running by the clock
// case. Appends to what the simulation holds (reset it before the first run).
DayRun RunTockwise(const Receiver& receiver, int intervalMin, int offsetMs, double hours,
                   bool statistics, bool steer = false, const SetBack& setBack = SetBack{});

// Sets the PC clock pcClockMs off the true time.
void SetPcClockOff(int pcClockMs);

// From now until the next StartDay, Tockwise keeps its log (Tockwise.log in
// the simulation's folder, begun afresh here) as it does on a PC.
void KeepLog();
// The log's path, and the statistics file's.
extern const char* const kLogPath;
extern const char* const kStatsPath;

// The report on the statistics file, as printed, and the figures read back
// from it.
struct Report {
  std::string text;
  int settings = 0;
  bool driftKnown = false;
  double driftPpm = 0;
  double uncertaintyPpm = 0;
  int intervalMin[3] = {-1, -1, -1};  // for 10, 100 and 500 ms; -1: none suggested
};
Report RunReport();

// The mean drift (ppm) the PC clock had from one time of the time base to
// another, by its model.
double TrueMeanDriftPpm(std::uint64_t fromUs, std::uint64_t toUs);

// TockwiseCheck on the receiver with the PC clock pcClockMs off the true time,
// with these arguments besides --port and --baud (--seconds S: listened to
// for S seconds, default 10), the receiver sending for long enough.
struct CheckRun {
  std::string text;
  bool offsetGiven = false;
  int offsetMs = 0;
};
// The name of an NTP server RunCheckOn serves, which keeps the true time.
constexpr char kTimeServerName[] = "time-server";

CheckRun RunCheckOn(const Receiver& receiver, const ClockCase& clock, int pcClockMs,
                    const std::vector<std::string>& arguments = {});

// The GPSTimeOffsetMs Tockwise reads, at its start, from the Tockwise.ini of
// the simulated day's folder (which --ini names to TockwiseCheck).
const char* DayIniPath();
int OffsetInDayIni();

// Starts the simulation afresh: the PC clock right, then running by the case.
void StartDay(const ClockCase& clock);

}  // namespace figures
