#include "service/clock_rate_handback.h"

#include "platform/clock_adjustment.h"
#include "platform/time_rights.h"

void HandBackClockRate() {
  platform::ClockAdjustment rate{};
  if (!platform::get_clock_adjustment(rate) || rate.disabled) return;
  if (platform::time_service_state() == platform::TimeServiceState::kRunning) return;
  platform::set_clock_adjustment(0, true);
}
