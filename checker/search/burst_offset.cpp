#include "checker/search/burst_offset.h"

#include "checker/console/print.h"

bool BurstTimedEnough(const DelayStats& pcDelay, const DelayStats& burst) {
  return burst.count >= kLeastTimedBursts && 2 * burst.count >= pcDelay.count;
}

OffsetChoice ChooseOffset(const DelayStats& pcDelay, const DelayStats& burst, bool clockOff) {
  OffsetChoice choice{false, false, false, !clockOff, pcDelay.median};
  if (!BurstTimedEnough(pcDelay, burst)) return choice;
  const std::int32_t burstStart = pcDelay.median - burst.median;
  choice.clockDisagrees =
      !clockOff && (burstStart < kEarliestBurstStartMs || burstStart > kLatestBurstStartMs);
  choice.clockFast = !clockOff && !choice.clockDisagrees && burstStart > kUsualBurstStartMs;
  if (clockOff || choice.clockDisagrees || choice.clockFast) {
    choice.fromBurst = true;
    choice.known = true;
    choice.ms = burst.median;
  }
  return choice;
}

namespace {

void PrintWhatItLeavesOut() {
  Print("The offset above is the time from the first byte of the receiver's burst to the\n");
  Print("GGA's line feed, timed with the PC's steady clock alone. It leaves out the time\n");
  Print("from the sentence's time to that first byte (most receivers: under 100 ms), so\n");
  Print("Tockwise will set the clock behind (slow) by that much, never ahead. For the exact\n");
  Print("offset set the PC clock from an accurate source (for instance w32tm /resync; not\n");
  Print("by Tockwise) and run TockwiseCheck again.\n");
}

}  // namespace

void PrintBurstOffsetNote(const OffsetChoice& choice, const DelayStats& pcDelay,
                          const DelayStats& burst) {
  if (!choice.fromBurst) return;
  if (choice.clockFast) {
    Print("GPSTimeOffsetMs from the burst: the GGAs arrived %d ms after their time by the\n",
          static_cast<int>(pcDelay.median));
    Print("PC clock but %d ms after the first byte of their burst. Receivers begin their\n",
          static_cast<int>(burst.median));
    Print("burst within about %d ms of their time, so the PC clock looks %d ms fast (or\n",
          static_cast<int>(kUsualBurstStartMs), static_cast<int>(pcDelay.median - burst.median));
    Print("the receiver begins its burst that late).\n");
  } else if (choice.clockDisagrees) {
    Print("GPSTimeOffsetMs from the burst: the GGAs arrived %d ms after their time by the\n",
          static_cast<int>(pcDelay.median));
    Print("PC clock but %d ms after the first byte of their burst, so the burst would have\n",
          static_cast<int>(burst.median));
    Print("begun %d ms after the sentence's time, which receivers do not do (%d to %d ms):\n",
          static_cast<int>(pcDelay.median - burst.median), static_cast<int>(kEarliestBurstStartMs),
          static_cast<int>(kLatestBurstStartMs));
    Print("the PC clock is most likely off.\n");
  } else {
    Print("GPSTimeOffsetMs from the burst: the GGAs arrived %d ms after their time by the\n",
          static_cast<int>(pcDelay.median));
    Print("PC clock, and no receiver is that late: the PC clock is off.\n");
  }
  PrintWhatItLeavesOut();
  Print("On a PC with no other time source, use it as it is: once Tockwise has set the\n");
  Print("clock, the clock is that much behind UTC at most.\n");
}

void PrintNoTimeSourceNote(const OffsetChoice& choice, const DelayStats& pcDelay,
                           const DelayStats& burst) {
  if (choice.fromBurst || !BurstTimedEnough(pcDelay, burst)) return;
  Print("On a PC with no other time source, use GPSTimeOffsetMs=%d from the burst\n",
        static_cast<int>(burst.median));
  Print("instead: it leaves the clock behind by the burst's start (most receivers: under\n");
  Print("100 ms), never ahead.\n");
}
