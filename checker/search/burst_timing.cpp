#include "checker/search/burst_timing.h"

namespace {

int AgreeingWith(const Tally& tally, unsigned talkerMask, std::int32_t median) {
  int agreeing = 0;
  for (int i = 0; i < tally.delayCount; ++i) {
    const GgaDelay& delay = tally.delays[i];
    if (!((talkerMask >> delay.talkerIndex) & 1u) || delay.burstMs < 0) continue;
    const std::int32_t off = delay.burstMs - median;
    if (off >= -kBurstAgreementMs && off <= kBurstAgreementMs) ++agreeing;
  }
  return agreeing;
}

BurstTiming TimeTalker(const Tally& tally, int talker) {
  const unsigned mask = 1u << talker;
  BurstTiming timing{talker, 1, BurstStatsOf(tally, mask), 0, false};
  timing.agreeing = AgreeingWith(tally, mask, timing.stats.median);
  timing.enough = timing.agreeing >= kLeastTimedBursts && 2 * timing.agreeing > timing.stats.count;
  return timing;
}

}  // namespace

BurstTiming TimeBursts(const Tally& tally, unsigned talkerMask) {
  BurstTiming earliest{-1, 0, DelayStats{0, 0, 0, 0}, 0, false};
  BurstTiming lacking = earliest;
  for (int i = 0; i < tally.ggaTalkerCount; ++i) {
    if (!((talkerMask >> i) & 1u) || BurstStatsOf(tally, 1u << i).count == 0) continue;
    const BurstTiming timing = TimeTalker(tally, i);
    ++earliest.talkersTimed;
    if (!timing.enough && lacking.talker < 0) lacking = timing;
    if (earliest.talker < 0 || timing.stats.median < earliest.stats.median) {
      const int timed = earliest.talkersTimed;
      earliest = timing;
      earliest.talkersTimed = timed;
    }
  }
  if (lacking.talker < 0) return earliest;
  lacking.talkersTimed = earliest.talkersTimed;
  return lacking;
}
