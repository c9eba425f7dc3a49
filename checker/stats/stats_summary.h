// What the statistics file says about the clock: the corrections, the PC
// clock's drift, Tockwise's own delay, the gaps and the interval to choose.
#pragma once

#include <cstdint>

#include "checker/stats/stats_table.h"

constexpr int kLongestGapSlots = 5;
constexpr int kLimitCount = 3;
constexpr std::int32_t kLimitsMs[kLimitCount] = {10, 100, 500};
// Longer would not help: the clock is set at least once a week.
constexpr std::int32_t kLongestIntervalMin = 10080;

struct StatsGap {
  std::int64_t fromMs;  // the setting before it
  std::int64_t lengthMs;
};

enum class IntervalReach { kInterval, kEveryGga, kTooScattered, kNoDrift };

struct StatsSummary {
  int settings;
  std::int64_t firstMs;
  std::int64_t lastMs;
  std::int64_t correctionMedian;
  std::int64_t correctionP95;  // of the size
  std::int64_t correctionLargest;
  std::int64_t largestAtMs;
  std::int32_t delayMedian;
  std::int32_t delayP95;
  std::int32_t delayMax;
  bool driftKnown;
  double driftPpm;  // positive: the PC clock gains (runs fast)
  double driftUncertaintyPpm;
  double screenPpm;     // the drift the pairs are screened against: their weighted median
  double scatterMs;     // of a pair's correction about the drift, robust
  double keepWithinMs;  // pairs further than this (plus the wander) are left out
  int pairsUsed;
  int pairsLeftOut;
  int gapCount;
  std::int64_t gapTotalMs;
  int longestGapCount;
  StatsGap longestGaps[kLongestGapSlots];
  IntervalReach reach[kLimitCount];
  std::int32_t intervalMin[kLimitCount];
  // A steered clock's minutes (SteerClock=1) in the drift: how many, in how
  // many runs; the time the settings' pairs kept span, for the weighing.
  int steeredMinutes;
  int steeredRuns;
  double pairsTimeMs;
  // Settings that do not hold (clocksync/diagnostics/setting_hold.h): another
  // program set the clock back between them. Then no drift and no interval is
  // given: they would be made of its steps.
  bool notHeld;
  int notHeldSettings;               // settings whose correction no drift explains
  std::int64_t notHeldFromMs;        // where the first run of them began
  std::int64_t notHeldCorrectionMs;  // their median correction
};

void SummarizeStats(const StatsTable& table, StatsSummary& summary);

// A pair of settings whose correction fits the drift: a clock step by hand, or
// one made while Tockwise was not running, does not; nor one with a steered
// clock's minutes between them (the clock was not left to itself).
bool DriftPairKept(const StatsSummary& summary, const StatsRow& before, const StatsRow& after);

// Nothing set for longer than twice the interval in force, plus five minutes
// for a receiver that waits for its fix.
bool IsGap(const StatsRow& before, const StatsRow& after);
std::int64_t GapLimitMs(std::int32_t intervalMin);
