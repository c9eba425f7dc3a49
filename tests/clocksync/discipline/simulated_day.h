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
  // The clock's interrupts come at a fixed phase of the receiver's second (a
  // virtual machine whose timer is the host's, the guest losing time), not
  // from an oscillator that drifts against it as a PC's does.
  bool fixedTickPhase = false;
  bool steering = true;
  double fixLossStartS = 0;  // the receiver sends no fix for fixLossS from here
  double fixLossS = 0;
  double stallStartS = 0;  // the adapter stalls, each line late by 100 to 900 ms
  double stallS = 0;
  double stallLeastS = 0.1;
  double stallMostS = 0.9;
  double clockJumpAtS = 0;  // the clock is changed by hand by clockJumpS
  double clockJumpS = 0;
  bool refusesSteps = false;  // the clock refuses every step after the start
  double glitchAtS = 0;       // one GGA whose time is glitchS later than the truth
  double glitchS = 0;
  double startErrorS = 0;  // the clock's error when the program starts
  // The PC sleeps for sleepS from sleepAtS, the receiver's fix lost from
  // holdBeforeSleepS before it (so that the loop holds across the sleep) to
  // fixAfterResumeS after it; at the resume Windows sets the clock from its
  // RTC, errorAfterSleepS off.
  double sleepAtS = 0;
  double sleepS = 0;
  double holdBeforeSleepS = 0;
  double fixAfterResumeS = 0;
  double errorAfterSleepS = 0;
  double wanderPpm = 3;        // daily, as a sine
  double jitterMs = 3;         // of the line feed, either way
  double latencyTimerMs = 16;  // the adapter holds bytes up to this long
  double dayS = 86400;
};

struct DayFigures {
  double lockS = -1;                 // the loop locked this long after the first GGA
  double startStepS = 0;             // the step made at the start (0: slewed)
  double maxErrorAfterLockMs = 0;    // the true clock error, at every moment after lock
  double maxErrorMs = 0;             // and over the whole day
  double maxRatePpm = 0;             // the largest rate given to the clock
  int steps = 0;                     // steps after the start
  int backwardSteps = 0;             // of which turned the clock back
  double errorAtFixLossMs = 0;       // the error when the fix was lost
  double maxErrorInFixLossMs = 0;    // and the largest while it was lost
  double wanderAllowanceMs = 0;      // what the wander alone can add in that time
  double errorAtEndMs = 0;           // the true error when the day ends
  int stepsRefused = 0;              // steps asked for and refused
  int lateLinesNamed = 0;            // times the loop said that the lines come late
  double relockAfterResumeS = -1;    // the loop locked again this long after the resume
  double maxErrorAfterResumeMs = 0;  // from the first measurement after it on
};

DayFigures RunDay(const DayCase& day);

// The days the table test and the benchmark share, by what they hold.
DayCase PlainDay(const char* name, double driftPpm, bool coarse);
// Every line late by leastS to mostS for two hours from 20000 s.
DayCase LateDay(const char* name, double driftPpm, double leastS, double mostS);
// Asleep for 8 hours from 30000 s, the fix lost from a minute before to two
// minutes after, the clock errorAfterSleepS off at the resume (+30 ppm).
DayCase SleepDay(const char* name, double errorAfterSleepS);
// The clock put jumpS off by hand at 40000 s.
DayCase JumpDay(const char* name, double driftPpm, bool coarse, double jumpS);
// The clock startErrorS off when the program starts (+30 ppm).
DayCase StartDay(const char* name, double startErrorS);

}  // namespace test
