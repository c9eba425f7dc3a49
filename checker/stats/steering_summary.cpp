#include "checker/stats/steering_summary.h"

#include <algorithm>
#include <cmath>

#include "checker/stats/steered_drift.h"

namespace {

double sizes[kStatsRowSlots];  // sorted copies; no heap

double Percentile(int count, int percent) {
  std::sort(sizes, sizes + count);
  const int rank = static_cast<int>((static_cast<std::int64_t>(count) * percent + 99) / 100);
  return sizes[rank > 0 ? rank - 1 : 0];
}

void NoteStep(SteeringSummary& s, const SteeredRow& row) {
  if (!SteppedMinute(row)) return;
  ++s.steps;
  if (std::fabs(row.exactMs) <= std::fabs(s.largestStepMs)) return;
  s.largestStepMs = row.exactMs;
  s.largestStepAtMs = row.utcMs;
}

}  // namespace

bool SummarizeSteering(const StatsTable& table, SteeringSummary& s) {
  s = SteeringSummary{};
  s.minutes = table.steeredCount;
  if (s.minutes == 0) return false;
  s.firstMs = table.steered[0].utcMs;
  s.lastMs = table.steered[0].utcMs;
  s.lowestRatePpm = table.steered[0].ratePpm;
  s.highestRatePpm = table.steered[0].ratePpm;
  for (int i = 0; i < s.minutes; ++i) {
    const SteeredRow& row = table.steered[i];
    s.firstMs = std::min(s.firstMs, row.utcMs);
    s.lastMs = std::max(s.lastMs, row.utcMs);
    s.lowestRatePpm = std::min(s.lowestRatePpm, row.ratePpm);
    s.highestRatePpm = std::max(s.highestRatePpm, row.ratePpm);
    if (std::fabs(row.exactMs) > std::fabs(s.correctionLargestMs)) {
      s.correctionLargestMs = row.exactMs;
    }
    NoteStep(s, row);
    sizes[i] = row.exactMs;
  }
  s.correctionMedianMs = Percentile(s.minutes, 50);
  for (int i = 0; i < s.minutes; ++i) sizes[i] = std::fabs(table.steered[i].exactMs);
  s.correctionP95Ms = Percentile(s.minutes, 95);
  return true;
}
