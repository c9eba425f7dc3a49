// The increment that GetSystemTimeAdjustment reports, the time Windows adds
// to the clock per interrupt when left alone, is the unit every steered rate
// is counted in. PCs report 156250 (15.625 ms) or 100144 (10.0144 ms); a
// value far from both (0 included) would make every rate given wrong by as
// much, so the clock is not steered with it.
#pragma once

#include <cstdint>

namespace discipline {

constexpr std::uint32_t kUsualIncrements[] = {156250, 100144};

// Within 1 % of one of the usual increments.
bool IncrementUsable(std::uint32_t increment);

}  // namespace discipline
