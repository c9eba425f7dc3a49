#include "clocksync/discipline/left_rate.h"

#include <cstdio>

#include "clocksync/discipline/rate_adjustment.h"
#include "platform/clock_adjustment.h"
#include "platform/error.h"
#include "platform/rate_record.h"
#include "platform/types.h"

namespace {

bool Recorded(const platform::RateRecord& record, std::uint32_t adjustment) {
  return adjustment == record.adjustment || adjustment == record.previous;
}

LeftRate HandBack(double ratePpm) {
  if (!platform::set_clock_adjustment(0, true)) {
    return LeftRate{LeftRateFinding::kNotHandedBack, ratePpm, platform::last_error()};
  }
  platform::erase_rate_record();
  return LeftRate{LeftRateFinding::kHandedBack, ratePpm, 0};
}

}  // namespace

LeftRate HandBackLeftRate() {
  platform::RateRecord record{};
  if (platform::read_rate_record(record) != platform::kErrorSuccess) {
    return LeftRate{LeftRateFinding::kNone, 0, 0};
  }
  if (platform::steering_mark_held()) return LeftRate{LeftRateFinding::kStillSteered, 0, 0};
  platform::ClockAdjustment now{};
  if (!platform::get_clock_adjustment(now)) {
    return LeftRate{LeftRateFinding::kNotHandedBack, 0, platform::last_error()};
  }
  const double ratePpm = discipline::RateOfAdjustment(now.increment, now.adjustment);
  if (now.disabled) {
    // Nothing is left to hand back, so a refusal matters nothing either.
    platform::set_clock_adjustment(0, true);
    platform::erase_rate_record();
    return LeftRate{LeftRateFinding::kAlreadyBack, 0, 0};
  }
  if (Recorded(record, now.adjustment)) return HandBack(ratePpm);
  platform::erase_rate_record();
  return LeftRate{LeftRateFinding::kSetByOthers, ratePpm, 0};
}

bool DescribeLeftRate(const LeftRate& left, char* line, std::size_t size) {
  switch (left.finding) {
    case LeftRateFinding::kHandedBack:
      std::snprintf(line, size, "Clock rate left by an earlier run handed back (%+.1f ppm)",
                    left.ratePpm);
      return true;
    case LeftRateFinding::kSetByOthers:
      std::snprintf(line, size,
                    "Clock rate left alone: another program set it (%+.1f ppm) after an earlier "
                    "run steered",
                    left.ratePpm);
      return true;
    case LeftRateFinding::kNotHandedBack:
      std::snprintf(line, size,
                    "Clock rate left by an earlier run could not be handed back (error %lu)",
                    static_cast<unsigned long>(left.error));
      return true;
    case LeftRateFinding::kNone:
    case LeftRateFinding::kStillSteered:
    case LeftRateFinding::kAlreadyBack:
      break;
  }
  return false;
}
