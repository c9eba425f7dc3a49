#include "checker/search/burst_report.h"

#include "checker/console/print.h"
#include "checker/search/burst_clock.h"
#include "checker/search/burst_timing.h"
#include "checker/search/delay_stats.h"

namespace {

constexpr int kLongestListenS = 3600;

// Long enough for about twice the bursts needed at the rate they were timed,
// in tens of seconds.
int SecondsForEnough(std::uint32_t listenedMs, int timed) {
  if (timed == 0) return kLongestListenS;
  const std::uint64_t wanted = static_cast<std::uint64_t>(listenedMs) * 2u * kLeastTimedBursts /
                               static_cast<unsigned>(timed);
  const std::uint64_t seconds = (wanted + 9999u) / 10000u * 10u;
  return seconds > kLongestListenS ? kLongestListenS : static_cast<int>(seconds);
}

void PrintWhyNotEnough(const BurstTiming& timing, int ggas, std::uint32_t listenedMs) {
  if (timing.stats.count < kLeastTimedBursts) {
    Print("  only %d of the %d GGAs came after a quiet gap of their own: too few to time\n",
          timing.stats.count, ggas);
    Print("  the burst's start, so no offset is taken from it (listen longer for more:\n");
    Print("  --seconds %d)\n", SecondsForEnough(listenedMs, timing.stats.count));
    return;
  }
  Print("  only %d of the %d bursts timed lie within %d ms of their median: they disagree,\n",
        timing.agreeing, timing.stats.count, static_cast<int>(kBurstAgreementMs));
  Print("  so no offset is taken from them\n");
}

}  // namespace

void PrintBurstDelays(const Tally& tally, std::uint32_t listenedMs) {
  const BurstTiming timing = TimeBursts(tally, ~0u);
  const DelayStats& burst = timing.stats;
  if (timing.talker < 0) {
    Print("  no quiet gap of %u ms between the receiver's bursts: their start could not be\n",
          static_cast<unsigned>(kQuietGapMs));
    Print("  timed\n");
    return;
  }
  Print("  GGA line feed after the first byte of its burst, by the PC's steady clock:\n");
  Print("  median %d ms, spread %d ms (%d to %d ms, %d GGAs", static_cast<int>(burst.median),
        static_cast<int>(burst.max - burst.min), static_cast<int>(burst.min),
        static_cast<int>(burst.max), burst.count);
  // Several talkers' GGAs in one burst: the one that comes first counts.
  if (timing.talkersTimed > 1) Print(" of %s", tally.ggaTalkers[timing.talker].talker);
  Print(")\n");
  const int ggas = StatsOf(tally, 1u << timing.talker).count;
  if (!timing.enough) PrintWhyNotEnough(timing, ggas, listenedMs);
}
