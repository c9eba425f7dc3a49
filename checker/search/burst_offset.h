// The offset from the burst's shape: what TockwiseCheck suggests when the PC
// clock cannot be trusted, and the words that say what it leaves out.
#pragma once

#include <cstdint>

#include "checker/search/delay_stats.h"

// The line feed by the PC clock minus the line feed after the burst's first
// byte is when the burst began after the sentence's time. A burst cannot begin
// before its time: below this the PC clock is behind (the tick counter and the
// clock may each be a step of up to 16 ms late).
constexpr std::int32_t kEarliestBurstStartMs = -40;
// A receiver begins its burst within the second after its time: above this the
// PC clock is ahead. Between the two a PC clock that is off cannot be told from
// a receiver that starts late.
constexpr std::int32_t kLatestBurstStartMs = 1000;

// A receiver whose bursts nearly fill its second leaves a quiet gap before
// only some of them: with fewer bursts timed than this, or than half of the
// GGAs, the burst gives no offset.
constexpr int kLeastTimedBursts = 5;

// Whether enough of the GGAs (pcDelay counts them) had their burst timed.
bool BurstTimedEnough(const DelayStats& pcDelay, const DelayStats& burst);

// Receivers begin their burst within about this much after their time: a PC
// clock that puts it later is taken as that much fast (a receiver that starts
// later still cannot be told from it, and its offset from the burst leaves
// the clock behind, never ahead).
constexpr std::int32_t kUsualBurstStartMs = 150;

struct OffsetChoice {
  bool clockDisagrees;  // the two measurements cannot both be right
  bool clockFast;       // the PC clock puts the burst's start later than receivers do
  bool fromBurst;       // the offset is the burst's, not the PC clock's
  bool known;           // there is an offset to give
  std::int32_t ms;
};

// pcDelay: the GGAs' delay by the PC clock; clockOff: no receiver is that late.
OffsetChoice ChooseOffset(const DelayStats& pcDelay, const DelayStats& burst, bool clockOff);

// The lines after the suggested keys that say where the offset came from.
void PrintBurstOffsetNote(const OffsetChoice& choice, const DelayStats& pcDelay,
                          const DelayStats& burst);

// With the PC clock's offset given: what to use on a PC with no other time
// source (nothing without a burst timed).
void PrintNoTimeSourceNote(const OffsetChoice& choice, const DelayStats& pcDelay,
                           const DelayStats& burst);
