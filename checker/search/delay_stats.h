// Median and spread of the GGA delays of chosen talkers.
#pragma once

#include <cstdint>

#include "checker/search/tally.h"

struct DelayStats {
  int count;
  std::int32_t median;  // of an even count, the mean of the middle two
  std::int32_t min;
  std::int32_t max;
};

// Over the delays of the GGA talkers whose bit (1 << row) is in talkerMask.
DelayStats StatsOf(const Tally& tally, unsigned talkerMask);

// Over the one talker of talkerMask whose GGA comes first in the burst: the
// smallest median among the talkers seen at least half as often as the most
// seen one. Tockwise sets the clock from the first GGA it accepts once its
// interval is over, nearly always the burst's first: an offset from a later
// talker's GGA (or from the median over several) would set the clock ahead.
DelayStats EarliestTalkerStatsOf(const Tally& tally, unsigned talkerMask);

// The same over the times from the burst's first byte to the line feed, of
// the GGAs whose burst start is known.
DelayStats BurstStatsOf(const Tally& tally, unsigned talkerMask);

// A receiver sends its GGA between the top of its second and two seconds
// later; a median outside that says the PC clock is off.
bool DelayPlausible(std::int32_t ms);
