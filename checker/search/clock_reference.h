// The PC clock's offset against an NTP server taken out of the GGAs' delay
// (TockwiseCheck --ntp with a receiver): the delay is then by the server's
// clock, the offset written as right as the server, whatever this PC's clock.
#pragma once

#include "checker/ntp/ntp_reference.h"
#include "checker/search/tally.h"

// Adds the offset (the server's clock minus the PC's) to every GGA's delay
// by the PC clock and notes the reference in the tally; nothing without one.
void TakeOutClockOffset(const ClockReference& reference, Tally& tally);

// The words under the suggested lines: what the offset was measured against.
void PrintServerOffsetNote(const ClockReference& reference);
