// Controls of the simulated clock rate, for tests only. The state sits beside
// the simulated clock: the increment, the adjustment, the disabled flag and
// the rate they give. By default the increment is 156250 and the adjustment
// disabled.
#pragma once

#include <cstdint>

#include "platform/clock_adjustment.h"

namespace sim {

void set_clock_increment(std::uint32_t increment);
// Every set_clock_adjustment fails (as without the privilege) while set.
void set_clock_adjustment_fails(bool fails);
platform::ClockAdjustment clock_adjustment();
// The rate the adjustment gives the clock, in parts per million (0 while disabled).
double clock_rate_ppm();
int clock_adjustment_calls();

}  // namespace sim
