// A statistics file begun by an older Tockwise, whose header lacks
// correction_us and clock_reading, gets no row of today's form, so that no
// script meets rows longer than their header. Its rows are kept where
// TockwiseCheck --report reads them with the rest: moved aside to
// Tockwise-stats.old.csv when there is none there (or that one is no
// statistics file), or else appended to it, as they follow the settings it
// holds; the file is then begun anew. Neither history is lost, and a copy cut
// short by a power loss goes on where it stopped at the next row.
#pragma once

#include "clocksync/records/stats_tail.h"
#include "platform/types.h"

// True when the file (its rows end at place.end) has an older header.
bool BegunByAnOlderTockwise(platform::Handle file, const Place& place);

// Keeps the rows of such a file at path as above; false when they could not
// be kept (the file is then left as it was).
bool KeepOlderRows(const char* path, const char* oldPath);
