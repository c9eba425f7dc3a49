#include "checker/stats/steering_summary.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::int64_t sizes[kStatsRowSlots];  // sorted copies; no heap

std::int64_t Percentile(int count, int percent) {
  const int rank = static_cast<int>((static_cast<std::int64_t>(count) * percent + 99) / 100);
  return sizes[rank > 0 ? rank - 1 : 0];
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
    if (std::llabs(row.correctionMs) > std::llabs(s.correctionLargest)) {
      s.correctionLargest = row.correctionMs;
    }
    sizes[i] = row.correctionMs;
  }
  std::sort(sizes, sizes + s.minutes);
  s.correctionMedian = Percentile(s.minutes, 50);
  for (int i = 0; i < s.minutes; ++i) sizes[i] = std::llabs(table.steered[i].correctionMs);
  std::sort(sizes, sizes + s.minutes);
  s.correctionP95 = Percentile(s.minutes, 95);
  return true;
}
