// When the receiver's burst began, by the PC's steady clock. A receiver sends
// its sentences in one burst after each of its epochs, with a quiet gap before
// the next: the time from the burst's first byte to a GGA's line feed is the
// part of the GGA's delay that the line speed makes, measured without any
// reference clock.
#pragma once

#include <cstdint>

// Longer than a step of the tick counter (10 to 16 ms) plus a pause between
// two sentences of one burst; shorter than the quiet time of a receiver that
// sends ten bursts a second and fills at most half of each tenth.
constexpr std::uint32_t kQuietGapMs = 40;

constexpr int kTimedTalkerSlots = 8;

struct BurstClock {
  bool anyBytes = false;
  bool started = false;  // a quiet gap was seen: startTick is a burst's first byte
  std::uint32_t lastTick = 0;
  std::uint32_t startTick = 0;
  // The GGA talkers already timed from this start: a second GGA of one talker
  // belongs to a later burst that had no gap of its own.
  int timedCount = 0;
  char timed[kTimedTalkerSlots][2] = {};
};

// Bytes were read at tick (tick_count). After a quiet gap they start a burst.
void NoteBytesRead(BurstClock& clock, std::uint32_t tick);

// Milliseconds from the burst's first byte to tick; -1 before the first quiet
// gap (the bytes before it may be the middle of a burst).
std::int32_t BurstSpanMs(const BurstClock& clock, std::uint32_t tick);

// The same for the line feed of a line (text without "$") read at tick,
// given only for a GGA whose own burst began after a quiet gap: -1 for other
// lines, and for a GGA of a talker already timed since the last gap (its
// burst had no gap before it; the span would run back to an older burst).
std::int32_t GgaBurstSpanMs(BurstClock& clock, const char* text, std::uint32_t tick);
