// What one listen to a port saw: the sentences, their types and talkers, the
// GGA fix qualities, and when each GGA's line feed arrived by the PC clock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "checker/ntp/ntp_reference.h"
#include "clocksync/link/nmea_date.h"
#include "platform/clock.h"

constexpr int kAddressSlots = 32;
constexpr std::size_t kAddressText = 8;  // an address field cut to 7 characters
constexpr int kGgaTalkerSlots = 8;
constexpr int kSeenFixSlots = 8;
constexpr std::size_t kFixText = 3;  // a fix quality of at most two characters
constexpr int kDelaySlots = 8192;

struct GgaTalker {
  char talker[3];
  int count;
  int fixCount;
  char fixes[kSeenFixSlots][kFixText];
};

struct GgaDelay {
  int talkerIndex;
  std::int32_t ms;       // line feed after the sentence's time, by the PC clock
  std::int32_t burstMs;  // line feed after its burst's first byte, steady clock; -1 unknown
};

struct Tally {
  std::uint64_t bytes;
  // Reads that failed: at a wrong speed a driver with abort-on-error fails
  // the read on a framing error and drops what it read, so this is a sign of
  // bytes on the line too.
  int failedReads;
  int lines;      // complete lines, "$" to line feed
  int sentences;  // of them with a right checksum
  int addressCount;
  char addresses[kAddressSlots][kAddressText];  // "GNGGA", "GPRMC", "PUBX", ...
  int ggaTalkerCount;
  GgaTalker ggaTalkers[kGgaTalkerSlots];
  bool fractions;  // GGA times with a fraction of a second: several a second
  int delayCount;
  GgaDelay delays[kDelaySlots];
  // The latest RMC (status A) or ZDA date, and when its line feed came.
  bool dateSeen;
  NmeaDate date;
  platform::SystemTime dateArrival;
  // The PC clock against an NTP server, taken out of every delay; not known:
  // the delays are by the PC clock (clock_reference).
  ClockReference server;
};

void ResetTally(Tally& tally);

// Counts one line whose line feed was read at `arrival` (PC clock, UTC),
// burstMs after the first byte of its burst (-1: not known).
void TallyLine(Tally& tally, const char* text, const platform::SystemTime& arrival,
               std::int32_t burstMs);

// The delay of a line feed at `arrival` after the sentence's time hhmmss[.f]
// (its fraction counts: a receiver sending several times a second is late
// after its own epoch, not after the top of the second), on the day that puts
// the two nearest; false when the time field is no hhmmss[.f].
bool GgaDelayMs(const char* timeField, const platform::SystemTime& arrival, std::int32_t& ms,
                bool& fraction);
