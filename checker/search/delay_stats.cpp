#include "checker/search/delay_stats.h"

#include <algorithm>

namespace {

std::int32_t scratch[kDelaySlots];  // sorted copies; no heap

// Over the first count values of scratch.
DelayStats StatsOfScratch(int count) {
  if (count == 0) return DelayStats{0, 0, 0, 0};
  std::sort(scratch, scratch + count);
  const std::int32_t middle =
      count % 2 == 1 ? scratch[count / 2] : (scratch[count / 2 - 1] + scratch[count / 2]) / 2;
  return DelayStats{count, middle, scratch[0], scratch[count - 1]};
}

}  // namespace

DelayStats StatsOf(const Tally& tally, unsigned talkerMask) {
  int count = 0;
  for (int i = 0; i < tally.delayCount; ++i) {
    if ((talkerMask >> tally.delays[i].talkerIndex) & 1u) scratch[count++] = tally.delays[i].ms;
  }
  return StatsOfScratch(count);
}

DelayStats EarliestTalkerStatsOf(const Tally& tally, unsigned talkerMask) {
  int mostSeen = 0;
  for (int i = 0; i < tally.ggaTalkerCount; ++i) {
    if ((talkerMask >> i) & 1u) mostSeen = std::max(mostSeen, StatsOf(tally, 1u << i).count);
  }
  DelayStats earliest{0, 0, 0, 0};
  for (int i = 0; i < tally.ggaTalkerCount; ++i) {
    if (!((talkerMask >> i) & 1u)) continue;
    const DelayStats one = StatsOf(tally, 1u << i);
    if (one.count == 0 || 2 * one.count < mostSeen) continue;
    if (earliest.count == 0 || one.median < earliest.median) earliest = one;
  }
  return earliest;
}

DelayStats BurstStatsOf(const Tally& tally, unsigned talkerMask) {
  int count = 0;
  for (int i = 0; i < tally.delayCount; ++i) {
    const GgaDelay& delay = tally.delays[i];
    if (((talkerMask >> delay.talkerIndex) & 1u) && delay.burstMs >= 0) {
      scratch[count++] = delay.burstMs;
    }
  }
  return StatsOfScratch(count);
}

bool DelayPlausible(std::int32_t ms) {
  return ms >= -1000 && ms <= 2000;
}
