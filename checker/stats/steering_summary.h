// What the statistics file says about a steered clock (SteerClock=1): its
// minutes, the error they measured and the rates it was given.
#pragma once

#include <cstdint>

#include "checker/stats/stats_table.h"

struct SteeringSummary {
  int minutes;
  std::int64_t firstMs;
  std::int64_t lastMs;
  double correctionMedianMs;  // to the microsecond, as the minutes have them
  double correctionP95Ms;     // of the size
  double correctionLargestMs;
  double lowestRatePpm;
  double highestRatePpm;
  int steps;  // minutes that hold a step beyond the steering limit
  double largestStepMs;
  std::int64_t largestStepAtMs;
};

// False when the file holds no steered minute.
bool SummarizeSteering(const StatsTable& table, SteeringSummary& summary);
