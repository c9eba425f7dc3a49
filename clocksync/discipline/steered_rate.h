// The rate Tockwise gives the clock while it steers, kept so that it is never
// left behind: each rate is recorded before it is given (platform/
// rate_record.h), so that a run that dies leaves a record the next start
// can hand back (left_rate.h), and the rate is handed back at every ending
// Windows tells the program of. The console's control handler hands it
// back from a thread of its own while the main thread may be steering: one
// lock orders the two, and once it is handed back for good no later call
// gives a rate again, so nothing is left in force when the process ends.
#pragma once

#include <cstdint>

// As a run starts: nothing claimed, nothing ended.
void ForgetClockRate();

enum class RateClaim { kClaimed, kNotRecorded, kNotSet };

// Marks this process as the one that steers, records the clock's own rate
// (the increment) and gives it, so that steering begins from it. On a
// failure nothing is left claimed or recorded, and error says why.
RateClaim ClaimClockRate(std::uint32_t increment, std::uint32_t& error);

// Records the adjustment, then gives it. False, changing nothing, when the
// rate is not claimed (or no longer: handed back meanwhile) or the record
// or the rate cannot be set.
bool GiveClockRate(std::uint32_t adjustment);

// Hands the rate back to Windows, then drops the record and the mark; true
// when it was claimed. forGood: the process is ending, nothing claims the
// rate again.
bool HandClockRateBack(bool forGood);
