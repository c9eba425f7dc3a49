#include "checker/search/burst_clock.h"

#include <cstring>

void NoteBytesRead(BurstClock& clock, std::uint32_t tick) {
  if (clock.anyBytes && tick - clock.lastTick >= kQuietGapMs) {
    clock.started = true;
    clock.startTick = tick;
    clock.timedCount = 0;
  }
  clock.anyBytes = true;
  clock.lastTick = tick;
}

std::int32_t BurstSpanMs(const BurstClock& clock, std::uint32_t tick) {
  if (!clock.started) return -1;
  return static_cast<std::int32_t>(tick - clock.startTick);
}

namespace {

// "GPGGA,": two talker letters and GGA.
bool IsGgaText(const char* text) {
  return std::strlen(text) > 6 && std::strncmp(text + 2, "GGA,", 4) == 0;
}

// Notes the talker as timed; false when it was already.
bool FirstOfTalker(BurstClock& clock, const char* text) {
  for (int i = 0; i < clock.timedCount; ++i) {
    if (clock.timed[i][0] == text[0] && clock.timed[i][1] == text[1]) return false;
  }
  if (clock.timedCount == kTimedTalkerSlots) return false;
  clock.timed[clock.timedCount][0] = text[0];
  clock.timed[clock.timedCount][1] = text[1];
  ++clock.timedCount;
  return true;
}

}  // namespace

std::int32_t GgaBurstSpanMs(BurstClock& clock, const char* text, std::uint32_t tick) {
  if (!clock.started || !IsGgaText(text) || !FirstOfTalker(clock, text)) return -1;
  return BurstSpanMs(clock, tick);
}
