// The clock's rate as Windows sets it: the time added per clock interrupt,
// in 100 ns units, against the increment the clock adds when left alone.
#pragma once

#include <cstdint>

namespace discipline {

// The adjustment that gives the rate closest to ratePpm, never beyond
// maxRatePpm either way (one unit is 1/increment of the rate: 6.4 ppm for
// the usual 156250).
std::uint32_t AdjustmentForRate(std::uint32_t increment, double ratePpm, double maxRatePpm);

// The rate an adjustment gives, in parts per million.
double RateOfAdjustment(std::uint32_t increment, std::uint32_t adjustment);

}  // namespace discipline
