// Which GPSTimeOffsetMs to suggest, and from what: the one decision between
// the sources of the figure. Each source is a line of ChooseOffset:
// - the PC clock: the GGAs' delay by it, taken as right (the PC gets its time
//   from a network, as the user was told to make sure of);
// - the burst: the time from the receiver's burst's first byte to the GGA's
//   line feed by the steady clock, which leaves the clock behind by the
//   burst's start, never ahead (--offline, or a PC clock shown to be off).
#pragma once

#include <cstdint>

#include "checker/search/delay_stats.h"

// The line feed by the PC clock minus the line feed after the burst's first
// byte is when the burst began after the sentence's time. A burst cannot begin
// before its time: below this the PC clock is behind (the tick counter and the
// clock may each be a step of up to 16 ms late).
constexpr std::int32_t kEarliestBurstStartMs = -40;
// A receiver begins its burst within the second after its time: above this the
// PC clock is ahead.
constexpr std::int32_t kLatestBurstStartMs = 1000;
// Receivers begin their burst within about this much after their time. Later
// than this the PC clock may be that much fast, or the receiver that late:
// the two cannot be told apart, and the user is told so.
constexpr std::int32_t kUsualBurstStartMs = 150;

enum class OffsetSource {
  kNone,     // no figure to give
  kPcClock,  // the delay by the PC clock
  kBurst,    // the delay after the burst's first byte, by the steady clock
};

enum class OffsetReason {
  kClockTaken,      // the PC clock is taken as right
  kClockTakenLate,  // so, though it puts the burst's start later than usual
  kOffline,         // --offline: the PC has no other time source
  kClockOff,        // no receiver is that late by the PC clock: it is off
  kClockDisagrees,  // the two measurements cannot both be right
};

struct OffsetFigures {
  DelayStats pcDelay;  // the GGAs' delay by the PC clock
  DelayStats burst;    // the GGAs' line feed after their burst's first byte
  bool burstTimed;     // enough bursts timed, and they agree (BurstTiming)
  bool clockOff;       // by the PC clock no receiver is that late
};

struct OffsetChoice {
  OffsetSource source;
  OffsetReason reason;
  std::int32_t ms;  // the figure, when source is not kNone
};

// offline: the user said the PC has no other time source (--offline).
OffsetChoice ChooseOffset(const OffsetFigures& figures, bool offline);

// When the burst began after the sentence's time, by the PC clock.
std::int32_t BurstStartByPcClock(const OffsetFigures& figures);
