#include "checker/search/burst_report.h"

#include "checker/console/print.h"
#include "checker/search/burst_clock.h"
#include "checker/search/burst_offset.h"
#include "checker/search/delay_stats.h"

void PrintBurstDelays(const Tally& tally) {
  const DelayStats burst = BurstStatsOf(tally, ~0u);
  if (burst.count == 0) {
    Print("  no quiet gap of %u ms between the receiver's bursts: their start could not be\n",
          static_cast<unsigned>(kQuietGapMs));
    Print("  timed\n");
    return;
  }
  Print("  GGA line feed after the first byte of its burst, by the PC's steady clock:\n");
  Print("  median %d ms, spread %d ms (%d to %d ms, %d GGAs)\n", static_cast<int>(burst.median),
        static_cast<int>(burst.max - burst.min), static_cast<int>(burst.min),
        static_cast<int>(burst.max), burst.count);
  const DelayStats all = StatsOf(tally, ~0u);
  if (!BurstTimedEnough(all, burst)) {
    Print("  only %d of the %d GGAs came after a quiet gap of their own: too few to time\n",
          burst.count, all.count);
    Print("  the burst's start, so no offset is taken from it\n");
  }
}
