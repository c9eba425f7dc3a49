// What the statistics file says about a steered clock (SteerClock=1): its
// minutes, the error they measured and the rates it was given.
#pragma once

#include <cstdint>

#include "checker/stats/stats_table.h"

struct SteeringSummary {
  int minutes;
  std::int64_t firstMs;
  std::int64_t lastMs;
  std::int64_t correctionMedian;
  std::int64_t correctionP95;  // of the size
  std::int64_t correctionLargest;
  double lowestRatePpm;
  double highestRatePpm;
};

// False when the file holds no steered minute.
bool SummarizeSteering(const StatsTable& table, SteeringSummary& summary);
