// Handing back a clock rate that a dead Tockwise left in force: at the
// service's start, before its Tockwise starts, and once its Tockwise has
// ended (a crash, ended from Task Manager, by force at a stop), which
// Tockwise cannot do itself. The rule is Tockwise's own
// (clocksync/discipline/left_rate.h): only the rate a dead run recorded is
// handed back; none, or one another program set, is left alone.
#pragma once

// The Event Log is told (event 115) when a rate was handed back, or could
// not be.
void HandBackClockRate();
