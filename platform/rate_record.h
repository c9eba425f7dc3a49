// The record a Tockwise that steers the clock keeps of the rate it gives, and
// the mark it holds while it runs. A run that dies without handing the rate
// back (killed, crashed, its console gone) leaves the record and loses the
// mark with its process, so that the next start, of Tockwise or of the
// service, can tell a rate left behind from one another program set.
#pragma once

#include <cstdint>

namespace platform {

// The adjustment given last and the one before it: the rate in force is one
// of the two, whichever moment the run died at.
struct RateRecord {
  std::uint32_t adjustment;
  std::uint32_t previous;
};

// Writes the record: a volatile value in the key ClockRate under
// HKEY_LOCAL_MACHINE\SOFTWARE\Marlwick\Tockwise, kept in memory and gone
// when Windows restarts, as the rate is. The product's key is made (not volatile) when
// missing. Returns a Win32 error, kErrorSuccess when written.
long write_rate_record(const RateRecord& record);

// kErrorSuccess with the record; kErrorFileNotFound when there is none.
long read_rate_record(RateRecord& record);

// Deletes the record; kErrorSuccess also when there was none.
long erase_rate_record();

// A named mutex (Global\TockwiseClockRate) that this process holds from the
// first call on, until it ends whichever way or lets it go. False when it
// cannot be made.
bool hold_steering_mark();
void let_go_of_steering_mark();

// True while some live process holds the mark (this one included).
bool steering_mark_held();

}  // namespace platform
