// Whether the receiver's bursts were timed well enough to give an offset:
// enough of them, and agreeing. A receiver whose second is nearly full leaves
// a quiet gap before only some of its bursts (one in three at 4800 bd); those
// that were timed give the figure all the same, whatever their share of the
// GGAs, as long as they agree.
#pragma once

#include <cstdint>

#include "checker/search/delay_stats.h"
#include "checker/search/tally.h"

constexpr int kLeastTimedBursts = 5;
// A burst's timing may be off by a step of the tick counter at either end
// (10 to 16 ms) and by a USB adapter's latency timer at either end (up to
// 16 ms); one timed from the wrong byte is off by hundreds of ms.
constexpr std::int32_t kBurstAgreementMs = 50;

struct BurstTiming {
  int talker;        // the GGA talker row the figure is of; -1: none timed
  int talkersTimed;  // how many talkers had bursts timed
  DelayStats stats;  // over that talker's GGAs whose burst was timed
  int agreeing;      // of them, within kBurstAgreementMs of their median
  bool enough;       // at least kLeastTimedBursts agree, and more than half do
};

// Over the GGA talkers whose bit (1 << row) is in talkerMask. Each talker is
// judged on its own; the figure is the one of the talker whose GGA comes
// first in the burst (the smallest), so that an offset from it sets the clock
// ahead from none of them. A talker timed too seldom, or whose timings
// disagree, is the one given, not enough.
BurstTiming TimeBursts(const Tally& tally, unsigned talkerMask);
