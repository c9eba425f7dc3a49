#include "clocksync/discipline/steered_rate.h"

#include "platform/clock_adjustment.h"
#include "platform/error.h"
#include "platform/rate_record.h"
#include "platform/thread_lock.h"
#include "platform/types.h"

namespace {

struct RateState {
  bool claimed = false;
  bool ended = false;      // handed back for good
  std::uint32_t last = 0;  // the adjustment in force, as recorded
};

RateState rate;

// Each of these runs under the lock.
RateClaim Claim(std::uint32_t increment, std::uint32_t& error) {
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

bool Give(std::uint32_t adjustment) {
  if (!rate.claimed) return false;
  if (platform::write_rate_record(platform::RateRecord{adjustment, rate.last}) !=
      platform::kErrorSuccess) {
    return false;
  }
  if (!platform::set_clock_adjustment(adjustment, false)) return false;
  rate.last = adjustment;
  return true;
}

bool HandBack(bool forGood) {
  rate.ended = rate.ended || forGood;
  if (!rate.claimed) return false;
  rate.claimed = false;
  // The record stays when the hand-back fails: the next start tries again.
  if (platform::set_clock_adjustment(0, true)) platform::erase_rate_record();
  platform::let_go_of_steering_mark();
  return true;
}

}  // namespace

void ForgetClockRate() {
  platform::take_lock(platform::ThreadLock::kClockRate);
  rate = RateState{};
  platform::release_lock(platform::ThreadLock::kClockRate);
}

RateClaim ClaimClockRate(std::uint32_t increment, std::uint32_t& error) {
  platform::take_lock(platform::ThreadLock::kClockRate);
  const RateClaim claim = Claim(increment, error);
  platform::release_lock(platform::ThreadLock::kClockRate);
  return claim;
}

bool GiveClockRate(std::uint32_t adjustment) {
  platform::take_lock(platform::ThreadLock::kClockRate);
  const bool given = Give(adjustment);
  platform::release_lock(platform::ThreadLock::kClockRate);
  return given;
}

bool HandClockRateBack(bool forGood) {
  platform::take_lock(platform::ThreadLock::kClockRate);
  const bool handed = HandBack(forGood);
  platform::release_lock(platform::ThreadLock::kClockRate);
  return handed;
}
