#include "checker/search/burst_clock.h"

void NoteBytesRead(BurstClock& clock, std::uint32_t tick) {
  if (clock.anyBytes && tick - clock.lastTick >= kQuietGapMs) {
    clock.started = true;
    clock.startTick = tick;
  }
  clock.anyBytes = true;
  clock.lastTick = tick;
}

std::int32_t BurstSpanMs(const BurstClock& clock, std::uint32_t tick) {
  if (!clock.started) return -1;
  return static_cast<std::int32_t>(tick - clock.startTick);
}
