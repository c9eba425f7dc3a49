#include "checker/search/offset_note.h"

#include <cstdlib>

#include "checker/console/print.h"

namespace {

constexpr std::int32_t kWholeSecondsFromMs = 10000;

// "after" for a time after the sentence's, "before" for one before it.
const char* AfterOrBefore(std::int32_t ms) {
  return ms < 0 ? "before" : "after";
}

// The PC clock minus the true time, as near as the figures tell: the delay by
// it less the delay after the burst's first byte (or, untimed, half a second,
// the middle of what receivers take).
std::int32_t PcClockOffMs(const OffsetFigures& figures) {
  return figures.pcDelay.median - (figures.burstTimed ? figures.burst.median : 500);
}

// "the PC clock is off, about 30 s behind": whole seconds from 10 s on,
// tenths below.
void PrintClockOffBy(const OffsetFigures& figures, const char* after) {
  const std::int32_t off = PcClockOffMs(figures);
  const std::int32_t size = std::abs(off);
  const char* way = off < 0 ? "behind" : "ahead";
  if (size >= kWholeSecondsFromMs) {
    Print("the PC clock is off, about %d s %s%s", static_cast<int>((size + 500) / 1000), way,
          after);
  } else {
    Print("the PC clock is off, about %d.%d s %s%s", static_cast<int>((size + 50) / 1000),
          static_cast<int>((size + 50) / 100 % 10), way, after);
  }
}

void PrintWhatItLeavesOut() {
  Print("The offset above is the time from the first byte of the receiver's burst to the\n");
  Print("GGA's line feed, timed with the PC's steady clock alone. It leaves out the time\n");
  Print("from the sentence's time to that first byte (most receivers: under 100 ms), so\n");
  Print("Tockwise will set the clock behind (slow) by that much, never ahead.\n");
}

void PrintForTheExactOffset() {
  Print("For the exact offset set the PC clock from an accurate source (for instance\n");
  Print("w32tm /resync; not by Tockwise) and run TockwiseCheck again.\n");
  Print("On a PC with no other time source, use it as it is: once Tockwise has set the\n");
  Print("clock, the clock is that much behind UTC at most.\n");
}

void PrintPcClockCaveat() {
  Print("The offset is only as good as the PC clock was while measuring: set the clock\n");
  Print("from an accurate source first (for instance w32tm /resync; not by Tockwise,\n");
  Print("whose own offset would be measured back), then run TockwiseCheck again.\n");
}

// The burst's start by the PC clock is later than receivers usually take: the
// PC clock's figure is kept, as the user made sure the clock is right.
void PrintLateBurstStart(const OffsetFigures& figures) {
  Print("By the PC clock the receiver's burst began %d ms after its time, later than\n",
        static_cast<int>(BurstStartByPcClock(figures)));
  Print("the %d ms receivers usually take: either this receiver begins its burst that\n",
        static_cast<int>(kUsualBurstStartMs));
  Print("late, or the PC clock is that much fast. A PC without network time: run\n");
  Print("TockwiseCheck with --offline.\n");
}

void PrintOfflineNote() {
  Print("GPSTimeOffsetMs from the burst (--offline): the PC has no other time source, so\n");
  Print("its clock, right or not, plays no part.\n");
  PrintWhatItLeavesOut();
}

void PrintDisagreement(const OffsetFigures& figures) {
  const std::int32_t arrived = figures.pcDelay.median;
  const std::int32_t start = BurstStartByPcClock(figures);
  Print("GPSTimeOffsetMs from the burst: the GGAs arrived %d ms %s their time by the\n",
        static_cast<int>(std::abs(arrived)), AfterOrBefore(arrived));
  Print("PC clock but %d ms after the first byte of their burst, so the burst would have\n",
        static_cast<int>(figures.burst.median));
  Print("begun %d ms %s the sentence's time, which receivers do not do (%d to %d ms):\n",
        static_cast<int>(std::abs(start)), AfterOrBefore(start),
        static_cast<int>(kEarliestBurstStartMs), static_cast<int>(kLatestBurstStartMs));
  Print("the PC clock is most likely off.\n");
}

void PrintNoTimeSourceNote(const OffsetFigures& figures) {
  Print("On a PC with no other time source, run TockwiseCheck with --offline instead: it\n");
  Print("gives GPSTimeOffsetMs=%d from the burst, which leaves the clock behind by the\n",
        static_cast<int>(figures.burst.median));
  Print("burst's start (most receivers: under 100 ms), never ahead.\n");
}

void PrintFromBurst(OffsetReason reason, const OffsetFigures& figures) {
  if (reason == OffsetReason::kOffline) {
    PrintOfflineNote();
    return;
  }
  if (reason == OffsetReason::kClockOff) {
    Print("GPSTimeOffsetMs from the burst: ");
    PrintClockOffBy(figures, ".\n");
  } else {
    PrintDisagreement(figures);
  }
  PrintWhatItLeavesOut();
  PrintForTheExactOffset();
}

void PrintNone(OffsetReason reason, const OffsetFigures& figures) {
  if (reason == OffsetReason::kOffline) {
    Print("No GPSTimeOffsetMs: with --offline it is timed from the receiver's burst, which\n");
    Print("could not be timed (see above): do what that says and run TockwiseCheck again.\n");
    return;
  }
  Print("No GPSTimeOffsetMs: ");
  PrintClockOffBy(figures, ", and the\n");
  Print("receiver's burst could not be timed. Set the PC clock from an accurate source\n");
  Print("and run TockwiseCheck again.\n");
}

void PrintFromPcClock(OffsetReason reason, const OffsetFigures& figures) {
  PrintPcClockCaveat();
  if (reason == OffsetReason::kClockTakenLate) {
    PrintLateBurstStart(figures);
  } else if (figures.burstTimed) {
    PrintNoTimeSourceNote(figures);
  }
}

}  // namespace

void PrintOffsetNote(const OffsetChoice& choice, const OffsetFigures& figures) {
  switch (choice.source) {
    case OffsetSource::kPcClock:
      PrintFromPcClock(choice.reason, figures);
      return;
    case OffsetSource::kBurst:
      PrintFromBurst(choice.reason, figures);
      return;
    case OffsetSource::kNone:
      PrintNone(choice.reason, figures);
      return;
  }
}
