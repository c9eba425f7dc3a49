#include "service/clock_rate_handback.h"

#include "clocksync/discipline/left_rate.h"
#include "events/event_ids.h"
#include "platform/windows_event_log.h"

namespace {

constexpr std::size_t kLineSize = 160;

}  // namespace

void HandBackClockRate() {
  const LeftRate left = HandBackLeftRate();
  if (left.finding != LeftRateFinding::kHandedBack &&
      left.finding != LeftRateFinding::kNotHandedBack) {
    return;
  }
  char line[kLineSize];
  DescribeLeftRate(left, line, sizeof line);
  const platform::EventLevel level = left.finding == LeftRateFinding::kHandedBack
                                         ? platform::EventLevel::kWarning
                                         : platform::EventLevel::kError;
  platform::report_event(level, events::kRateLeftBehind, line);
}
