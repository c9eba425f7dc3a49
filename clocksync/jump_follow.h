// Following a jump of the receiver's time or of the PC clock (the rule is
// clock_jump.h): the GGAs of a stepped clock are watched, and a jump to
// follow is said on the console and in the log, before its setting line.
#pragma once

#include <cstdint>

#include "clocksync/clock_jump.h"

// At start: no GGA seen, no jump followed.
void ForgetClockJumps();

// Whether this GGA is to set the clock for a jump, said first; one that sets
// the clock anyway is only watched.
bool FollowsJump(const GgaReading& gga, bool setsAnyway);

// The clock was set from this GGA, to setUnits.
void NoteSettingForJumps(const GgaReading& gga, std::int64_t setUnits);
