// A simulated day of a PC clock and a receiver, for the clock discipline: a
// clock with a drift and a daily wander, steered through the adjustment
// Windows gives it (quantised to one unit per clock interrupt), read
// precisely or at the interrupt's 15.625 ms, and a receiver whose line feed
// arrives with jitter behind a USB adapter's latency timer. Runs either in
// the stepping mode (a setting every hour) or steered by the loop.
#pragma once

namespace test {

struct DayCase {
  const char* name;
  double driftPpm;
  bool coarseReading = false;
  bool steering = true;
  double fixLossStartS = 0;  // the receiver sends no fix for fixLossS from here
  double fixLossS = 0;
  double stallStartS = 0;  // the adapter stalls, each line late by 100 to 900 ms
  double stallS = 0;
  double clockJumpAtS = 0;  // the clock is changed by hand by clockJumpS
  double clockJumpS = 0;
  double wanderPpm = 3;        // daily, as a sine
  double jitterMs = 3;         // of the line feed, either way
  double latencyTimerMs = 16;  // the adapter holds bytes up to this long
  double dayS = 86400;
};

struct DayFigures {
  double lockS = -1;               // the loop locked this long after the first setting
  double maxErrorAfterLockMs = 0;  // the true clock error, at every moment after lock
  double maxErrorMs = 0;           // and over the whole day
  double maxRatePpm = 0;           // the largest rate given to the clock
  int steps = 0;                   // settings after the first
  int backwardSteps = 0;           // of which turned the clock back
  double errorAtFixLossMs = 0;     // the error when the fix was lost
  double maxErrorInFixLossMs = 0;  // and the largest while it was lost
  double wanderAllowanceMs = 0;    // what the wander alone can add in that time
};

DayFigures RunDay(const DayCase& day);

}  // namespace test
