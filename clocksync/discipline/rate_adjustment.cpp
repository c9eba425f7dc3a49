// The clock's rate as an adjustment per clock interrupt.
#include "clocksync/discipline/rate_adjustment.h"

#include <cmath>

namespace discipline {

std::uint32_t AdjustmentForRate(std::uint32_t increment, double ratePpm, double maxRatePpm) {
  const double unitsPerPpm = increment * 1e-6;
  // The bound is rounded towards zero so that the rate set never exceeds it.
  const double bound = std::floor(maxRatePpm * unitsPerPpm);
  double units = std::round(ratePpm * unitsPerPpm);
  if (units > bound) units = bound;
  if (units < -bound) units = -bound;
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(increment) +
                                    static_cast<std::int64_t>(units));
}

double RateOfAdjustment(std::uint32_t increment, std::uint32_t adjustment) {
  if (increment == 0) return 0;
  return (static_cast<double>(adjustment) - increment) * 1e6 / increment;
}

}  // namespace discipline
