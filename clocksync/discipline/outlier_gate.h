// The outlier gate of the clock discipline: which measurements the loop
// takes, which it holds against, and when a run of outliers is the truth.
#pragma once

#include "clocksync/discipline/clock_discipline.h"

namespace discipline {

// True when the measurement is to be held against: further than the gate
// from the last one taken, either way, and not yet part of a run that is the
// truth. lateLines turns true once, when the lines have come later than the
// gate for a run's length without agreeing.
bool HeldAgainst(ClockDiscipline& loop, double errorS, bool& lateLines);

// A measurement was taken, or a gap makes the next one a start.
void ForgetOutliers(ClockDiscipline& loop);

}  // namespace discipline
