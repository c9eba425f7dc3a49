// The two rules behind the suggested GPSTimeOffsetMs: whether the receiver's
// bursts were timed well enough to give a figure, and which figure to give
// (the PC clock's, taken as right, or the burst's) for what the user said and
// what the two measurements show.
#include "checker/search/offset_choice.h"

#include <gtest/gtest.h>

#include <vector>

#include "checker/search/burst_timing.h"
#include "checker/search/tally.h"

namespace {

struct ChoiceRow {
  const char* name;
  std::int32_t pcMs;     // the median delay by the PC clock
  std::int32_t burstMs;  // the median after the burst's first byte
  bool burstTimed;
  bool clockOff;
  bool offline;
  OffsetSource source;
  OffsetReason reason;
  std::int32_t ms;
};

constexpr OffsetSource kPc = OffsetSource::kPcClock;
constexpr OffsetSource kBurst = OffsetSource::kBurst;
constexpr OffsetSource kNone = OffsetSource::kNone;

// clang-format off
const ChoiceRow kChoices[] = {
    {"the PC clock right: its figure", 450, 400, true, false, false, kPc,
     OffsetReason::kClockTaken, 450},
    {"the burst not timed: nothing shows the PC clock wrong", 450, 0, false, false, false, kPc,
     OffsetReason::kClockTaken, 450},
    {"the burst began 150 ms after its time: as receivers do", 550, 400, true, false, false, kPc,
     OffsetReason::kClockTaken, 550},
    {"151 ms: a late receiver or a fast clock, the PC clock's figure kept", 551, 400, true, false,
     false, kPc, OffsetReason::kClockTakenLate, 551},
    {"1000 ms: still possible", 1400, 400, true, false, false, kPc, OffsetReason::kClockTakenLate,
     1400},
    {"1001 ms: no receiver is that late, the burst's figure", 1401, 400, true, false, false, kBurst,
     OffsetReason::kClockDisagrees, 400},
    {"40 ms before its time: the steps of the two clocks", 360, 400, true, false, false, kPc,
     OffsetReason::kClockTaken, 360},
    {"41 ms before its time: the PC clock behind", 359, 400, true, false, false, kBurst,
     OffsetReason::kClockDisagrees, 400},
    {"the PC clock off, the burst timed", 30450, 400, true, true, false, kBurst,
     OffsetReason::kClockOff, 400},
    {"the PC clock off, the burst not timed: nothing", 30450, 0, false, true, false, kNone,
     OffsetReason::kClockOff, 0},
    {"--offline, the PC clock right: the burst's all the same", 450, 400, true, false, true,
     kBurst, OffsetReason::kOffline, 400},
    {"--offline, the PC clock 0.6 s fast", 1050, 400, true, false, true, kBurst,
     OffsetReason::kOffline, 400},
    {"--offline, the PC clock off", -29550, 400, true, true, true, kBurst, OffsetReason::kOffline,
     400},
    {"--offline, the burst not timed: nothing, not the PC clock's", 450, 0, false, false, true,
     kNone, OffsetReason::kOffline, 0},
};
// clang-format on

TEST(CheckerOffsetChoice, SourceForWhatTheUserSaidAndTheMeasurementsShow) {
  for (const ChoiceRow& row : kChoices) {
    SCOPED_TRACE(row.name);
    const OffsetFigures figures{
        DelayStats{10, row.pcMs, row.pcMs, row.pcMs},
        DelayStats{row.burstTimed ? 9 : 0, row.burstMs, row.burstMs, row.burstMs}, row.burstTimed,
        row.clockOff};
    const OffsetChoice choice = ChooseOffset(figures, row.offline);
    EXPECT_EQ(choice.source, row.source);
    EXPECT_EQ(choice.reason, row.reason);
    if (row.source != kNone) {
      EXPECT_EQ(choice.ms, row.ms);
    }
  }
}

struct TimingRow {
  const char* name;
  std::vector<std::int32_t> spans;  // talker 0's timed bursts, in arrival order
  int untimed;                      // GGAs of talker 0 without a gap of their own
  std::vector<std::int32_t> other;  // talker 1's timed bursts
  unsigned mask;                    // the talkers looked at
  bool enough;
  int talker;  // whose figure
  std::int32_t median;
  int agreeing;
};

// clang-format off
const TimingRow kTimings[] = {
    {"five of thirty GGAs, agreeing: enough, whatever their share",
     {391, 395, 388, 392, 390}, 25, {}, 1, true, 0, 391, 5},
    {"eleven of thirty, within 4 ms of each other (a 4800 bd second nearly full)",
     {175, 176, 173, 177, 175, 174, 176, 175, 177, 173, 175}, 19, {}, 1, true, 0, 175, 11},
    {"four, all agreeing: too few", {391, 395, 388, 392}, 0, {}, 1, false, 0, 391, 4},
    {"one 50 ms from the median still agrees", {390, 390, 390, 390, 440}, 0, {}, 1, true, 0, 390,
     5},
    {"one 51 ms from it does not, and four are too few", {390, 390, 390, 390, 441}, 0, {}, 1,
     false, 0, 390, 4},
    {"six of nine agree, three timed from a pause inside the burst",
     {388, 120, 391, 390, 122, 389, 392, 121, 390}, 1, {}, 1, true, 0, 389, 6},
    {"five of ten agree, the rest scattered: no majority",
     {390, 120, 391, 600, 389, 130, 390, 610, 390, 125}, 0, {}, 1, false, 0, 390, 5},
    {"half and half: they disagree", {390, 120, 391, 121, 389, 122, 392, 120, 390, 121}, 0, {}, 1,
     false, 0, 255, 0},
    {"another talker's timings not looked at", {391, 395, 388, 392, 390}, 0,
     {100, 100, 100, 101, 100, 100}, 1, true, 0, 391, 5},
    {"two talkers in one burst: the figure of the one that comes first",
     {391, 395, 388, 392, 390}, 0, {310, 311, 309, 310, 312}, 3, true, 1, 310, 5},
    {"two talkers, the first timed too seldom: not enough, though the other is",
     {391, 395, 388, 392, 390}, 0, {310, 311}, 3, false, 1, 310, 2},
};
// clang-format on

Tally timingTally;  // large: not on the stack

TEST(CheckerBurstTiming, EnoughWhenEnoughAgreeWhateverTheirShare) {
  for (const TimingRow& row : kTimings) {
    SCOPED_TRACE(row.name);
    ResetTally(timingTally);
    for (std::int32_t span : row.spans) {
      timingTally.delays[timingTally.delayCount++] = GgaDelay{0, span + 60, span};
    }
    for (int i = 0; i < row.untimed; ++i) {
      timingTally.delays[timingTally.delayCount++] = GgaDelay{0, 450, -1};
    }
    for (std::int32_t span : row.other) {
      timingTally.delays[timingTally.delayCount++] = GgaDelay{1, span + 60, span};
    }
    timingTally.ggaTalkerCount = 2;
    const BurstTiming timing = TimeBursts(timingTally, row.mask);
    EXPECT_EQ(timing.enough, row.enough);
    EXPECT_EQ(timing.talker, row.talker);
    EXPECT_EQ(timing.stats.count,
              static_cast<int>(row.talker == 0 ? row.spans.size() : row.other.size()));
    EXPECT_EQ(timing.stats.median, row.median);
    EXPECT_EQ(timing.agreeing, row.agreeing);
  }
}

}  // namespace
