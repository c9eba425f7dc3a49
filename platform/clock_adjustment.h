// The clock's rate: the time Windows adds to the clock at each clock
// interrupt, in 100 ns units, against the increment it adds when left alone.
#pragma once

#include <cstdint>

namespace platform {

struct ClockAdjustment {
  std::uint32_t adjustment;  // added per interrupt while not disabled
  std::uint32_t increment;   // the interrupt's own length (156250 on most PCs)
  bool disabled;             // true: the system keeps the clock's rate itself
};

// GetSystemTimeAdjustment.
bool get_clock_adjustment(ClockAdjustment& state);

// SetSystemTimeAdjustment, with the set-time privilege enabled first (the
// call, unlike SetSystemTime, does not enable it itself). disabled = true
// hands the clock's rate back to the system; adjustment is then ignored.
bool set_clock_adjustment(std::uint32_t adjustment, bool disabled);

}  // namespace platform
