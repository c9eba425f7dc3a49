// A clock rate that a dead run of Tockwise left in force: found and handed
// back at the next start of Tockwise or of the service, and by the service
// once its Tockwise has ended, whatever SteerClock says. A run that steers
// keeps a record of the rate it gives (platform/rate_record.h); the rate in
// force is handed back only when it is the one recorded and the run that
// recorded it is gone, so a rate another program set (another time service,
// a virtual machine's time sync) is never touched, and a Tockwise that never
// steered never calls SetSystemTimeAdjustment. Shared by both programs.
#pragma once

#include <cstddef>
#include <cstdint>

enum class LeftRateFinding {
  kNone,          // no record: nothing was left
  kStillSteered,  // the run that keeps the record still runs
  kHandedBack,    // the recorded rate was in force and is handed back
  kAlreadyBack,   // the record was left, but Windows keeps the rate itself
  kSetByOthers,   // another rate is in force: left alone, the record dropped
  kNotHandedBack  // the hand-back failed (error)
};

struct LeftRate {
  LeftRateFinding finding;
  double ratePpm;       // the rate found in force
  std::uint32_t error;  // of the call that failed
};

// Hands back a rate a dead run left, and drops its record. Where Windows
// says it keeps the rate itself the hand-back is made all the same (it
// changes nothing there): Wine always says so.
LeftRate HandBackLeftRate();

// The line that tells what was found, for the log (and the Event Log);
// false when there is nothing to tell.
bool DescribeLeftRate(const LeftRate& left, char* line, std::size_t size);
