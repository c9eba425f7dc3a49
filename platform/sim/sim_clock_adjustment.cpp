// The simulated clock rate: what SetSystemTimeAdjustment was given. Setting it
// needs the set-time privilege, as on Windows. The PC clock moves by
// adjustment / increment of its own rate (the tick count does not).
#include "platform/sim/sim_clock_adjustment.h"

#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"
#include "platform/time_rights.h"
#include "platform/types.h"

namespace {

constexpr std::uint32_t kIncrement = 156250;  // 15.625 ms

struct AdjustmentState {
  platform::ClockAdjustment state{kIncrement, kIncrement, true};
  bool fails = false;
  int calls = 0;
};

AdjustmentState& adjustment() {
  static AdjustmentState state;
  return state;
}

void reset_adjustment() {
  adjustment() = AdjustmentState{};
}
const sim::ResetHook adjustmentReset(reset_adjustment);

}  // namespace

namespace sim {

void set_clock_increment(std::uint32_t increment) {
  adjustment().state.increment = increment;
  adjustment().state.adjustment = increment;
  sim::internal::set_clock_rate_ppm(0);
}

void set_clock_adjustment_fails(bool fails) {
  adjustment().fails = fails;
}

platform::ClockAdjustment clock_adjustment() {
  return adjustment().state;
}

double clock_rate_ppm() {
  const platform::ClockAdjustment& s = adjustment().state;
  if (s.disabled || s.increment == 0) return 0;
  return (static_cast<double>(s.adjustment) - s.increment) * 1e6 / s.increment;
}

int clock_adjustment_calls() {
  return adjustment().calls;
}

}  // namespace sim

namespace platform {

bool get_clock_adjustment(ClockAdjustment& state) {
  state = adjustment().state;
  return true;
}

bool set_clock_adjustment(std::uint32_t value, bool disabled) {
  AdjustmentState& a = adjustment();
  ++a.calls;
  if (a.fails || !holds_set_time_privilege()) {
    sim::internal::set_last_error(kErrorPrivilegeNotHeld);
    return false;
  }
  // Disabling restores the clock's own rate.
  a.state.adjustment = disabled ? a.state.increment : value;
  a.state.disabled = disabled;
  sim::internal::set_clock_rate_ppm(sim::clock_rate_ppm());
  return true;
}

}  // namespace platform
