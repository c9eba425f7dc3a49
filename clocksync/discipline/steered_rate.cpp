#include "clocksync/discipline/steered_rate.h"

#include <mutex>

#include "platform/clock_adjustment.h"
#include "platform/error.h"
#include "platform/rate_record.h"
#include "platform/types.h"

namespace {

struct RateState {
  bool claimed = false;
  bool ended = false;      // handed back for good
  std::uint32_t last = 0;  // the adjustment in force, as recorded
};

std::mutex rateLock;
RateState rate;

}  // namespace

void ForgetClockRate() {
  std::lock_guard<std::mutex> guard(rateLock);
  rate = RateState{};
}

RateClaim ClaimClockRate(std::uint32_t increment, std::uint32_t& error) {
  std::lock_guard<std::mutex> guard(rateLock);
  error = platform::kErrorOperationAborted;
  if (rate.ended) return RateClaim::kNotSet;
  if (!platform::hold_steering_mark()) {
    error = platform::last_error();
    return RateClaim::kNotRecorded;
  }
  const long recorded = platform::write_rate_record(platform::RateRecord{increment, increment});
  if (recorded != platform::kErrorSuccess) {
    platform::let_go_of_steering_mark();
    error = static_cast<std::uint32_t>(recorded);
    return RateClaim::kNotRecorded;
  }
  if (!platform::set_clock_adjustment(increment, false)) {
    error = platform::last_error();
    platform::erase_rate_record();
    platform::let_go_of_steering_mark();
    return RateClaim::kNotSet;
  }
  rate.claimed = true;
  rate.last = increment;
  return RateClaim::kClaimed;
}

bool GiveClockRate(std::uint32_t adjustment) {
  std::lock_guard<std::mutex> guard(rateLock);
  if (!rate.claimed) return false;
  if (platform::write_rate_record(platform::RateRecord{adjustment, rate.last}) !=
      platform::kErrorSuccess) {
    return false;
  }
  if (!platform::set_clock_adjustment(adjustment, false)) return false;
  rate.last = adjustment;
  return true;
}

bool HandClockRateBack(bool forGood) {
  std::lock_guard<std::mutex> guard(rateLock);
  rate.ended = rate.ended || forGood;
  if (!rate.claimed) return false;
  rate.claimed = false;
  // The record stays when the hand-back fails: the next start tries again.
  if (platform::set_clock_adjustment(0, true)) platform::erase_rate_record();
  platform::let_go_of_steering_mark();
  return true;
}
