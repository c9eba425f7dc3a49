// The PC clock's own drift from a steered clock's minutes (SteerClock=1):
// what the clock gained beyond the rate it was given. A steered clock is
// held right, so its corrections say nothing of the drift; the rate given
// does.
#pragma once

#include "checker/stats/stats_table.h"

struct SteeredFit {
  bool known;
  double driftPpm;
  double uncertaintyPpm;
  double timeMs;     // the time the runs of minutes span
  int minutes;       // the minutes in them
  int runs;          // of minutes a minute apart, without a step
  double scatterMs;  // of one minute's error about the drift, robust
};

void FitSteeredDrift(const StatsTable& table, SteeredFit& fit);

// A minute that holds a step: beyond the steering limit, which only a step
// reaches (the steering slews whatever is within it).
bool SteppedMinute(const SteeredRow& row);
