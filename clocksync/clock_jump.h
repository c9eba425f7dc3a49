// A receiver or a PC clock that jumps. Right after a cold start some
// receivers send UTC off by the GPS-UTC leap seconds until they have the
// almanac, then jump; a PC woken from sleep, or set by hand or by another
// program, may be seconds off. Either would stand until the next setting
// (GPSTSyncInterval, an hour by default). So every GGA is compared with the
// PC clock: when one disagrees by a second or more while the GGA before it
// agreed, and the two GGAs after it disagree by the same (within half a
// second), the clock is set at once. What jumped is told by the tick count,
// which no setting moves: the receiver's time stepped against it, or the PC
// clock did. After more than 10 s without a GGA (the PC slept, the receiver
// was unplugged) the tick cannot tell: the two are only found apart. Three
// GGAs that agree keep a burst of old sentences (a receiver
// that held them through a lost Bluetooth link) from setting the clock
// back: each of those is a second newer than the one before. A jump is
// followed at most once a minute; a receiver's jump held back for that is
// named, as a receiver that jumps back and forth.
//
// The rule alone, over plain numbers; clocksync/gga_sync feeds it the GGAs of
// a clock that is stepped (a steered clock measures every GGA already).
#pragma once

#include <cstdint>

// One GGA as the setting takes it, in FILETIME units (100 ns).
struct GgaReading {
  std::uint32_t tick;          // the tick count as its line feed was read, ms
  std::int64_t receiverUnits;  // the GGA's time of day on its date
  std::int64_t pcUnits;        // the PC clock read for it
  std::int64_t wantedUnits;    // what the PC clock should read: the GGA's time plus the offset
};

enum class JumpKind { kNone, kReceiver, kPcClock, kAfterGap };

struct JumpVerdict {
  JumpKind kind;           // what jumped; kNone: nothing to follow
  std::int64_t stepUnits;  // by how much (positive: later); after a gap, how far
                           // the PC clock is off (positive: ahead)
  std::uint32_t gapMs;     // the time without a GGA before it
  bool follow;             // set the clock now
  bool backAndForth;       // a receiver's jump held back: name it (at most once an hour)
};

struct JumpWatch {
  bool started;     // a setting was made: there is a time to agree with
  GgaReading last;  // the GGA before, its PC reading as the clock read after it
  bool agreed;      // ... and it agreed with the PC clock
  // A jump seen and not yet followed: what stepped, by how much, how far off
  // its first GGA was and how many GGAs since have been off by as much.
  JumpKind pending;
  std::int64_t pendingStepUnits;
  std::int64_t pendingErrorUnits;
  std::uint32_t pendingGapMs;
  int pendingGgas;
  bool followed;  // a jump was followed (or tried) ...
  std::uint32_t followedTick;
  bool named;  // the back and forth was named ...
  std::uint32_t namedTick;
};

constexpr std::int64_t kJumpUnitsPerMs = 10000;
constexpr std::int64_t kJumpDisagreeUnits = 1000 * kJumpUnitsPerMs;  // a second or more
// A step is half a second or more between two GGAs, so that a clock that
// drifts past a second between settings is no jump (500 ppm, more than any
// PC clock drifts, is 5 ms in 10 s).
constexpr std::int64_t kJumpStepUnits = 500 * kJumpUnitsPerMs;
constexpr std::uint32_t kJumpGapMs = 10000;
constexpr std::int64_t kJumpSameUnits = 500 * kJumpUnitsPerMs;
constexpr int kJumpGgas = 3;
constexpr std::uint32_t kJumpFollowGapMs = 60000;
constexpr std::uint32_t kJumpNameGapMs = 3600000;

// Nothing seen, nothing set: as at start.
void ForgetJumps(JumpWatch& watch);

// The verdict on one GGA, which becomes the one before the next. A GGA that
// sets the clock anyway (its interval is over, or its date is put right)
// follows no jump and names none: the setting says enough.
JumpVerdict WatchGga(JumpWatch& watch, const GgaReading& gga, bool setsAnyway);

// A jump was followed: the clock was set from this GGA, or Windows refused.
void NoteJumpFollowed(JumpWatch& watch, const GgaReading& gga);

// The clock was set from this GGA (to setUnits), for whatever reason: the
// PC clock agrees with the receiver from here.
void NoteClockSet(JumpWatch& watch, const GgaReading& gga, std::int64_t setUnits);
