// The words after the suggested keys on where GPSTimeOffsetMs came from: the
// PC clock taken as right, the burst with --offline or with the PC clock
// shown to be off, and what each leaves out.
#pragma once

#include "checker/search/offset_choice.h"

// The lines after the keys for the choice made (none for a PC clock taken
// as right and a burst not timed but the usual caveat).
void PrintOffsetNote(const OffsetChoice& choice, const OffsetFigures& figures);
