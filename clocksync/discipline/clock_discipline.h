// Steering the clock's rate from a measurement of its error every second, so
// that it stays right and only moves forward. A pure rule: fed with the time
// and the measured error, it says which rate to give the clock, or when to
// step it; the platform calls are the caller's.
#pragma once

#include <cstdint>

namespace discipline {

// The loop's bounds. The rate is what the clock gains per second over its
// natural rate, in parts per million (positive: faster).
struct DisciplineLimits {
  double stepLimitS = 0.5;    // a settled error beyond this is stepped, not slewed
  double maxRatePpm = 500.0;  // never steer faster or slower than this
  double gateS = 0.04;        // a measurement this far off the last one taken is an outlier
  int outliersToFollow = 30;  // this many in a row, all within gateS, are the truth
  double pullInTimeS = 30;    // the loop's time constant while it pulls in
  double lockedTimeS = 240;   // and once locked, to smooth the receiver's jitter
  double lockBoundS = 0.003;  // locked: the smoothed error within this...
  double lockHoldS = 300;     // ...for this long
  double holdAfterS = 5;      // no measurement for this long: hold the learned rate
  double gapS = 30;           // no call for this long: the PC slept; measure again
  // The clock's own increment per interrupt, in 100 ns units; the rate is
  // given in whole units of it (GetSystemTimeAdjustment's increment).
  std::uint32_t increment = 156250;
};

// kKeep: leave the rate as it is; the others give it `adjustment`.
enum class SteerAction { kKeep, kSlew, kHold, kStep };

struct Steering {
  SteerAction action = SteerAction::kKeep;
  std::uint32_t adjustment = 0;  // per interrupt, for SetSystemTimeAdjustment
  double ratePpm = 0;            // the rate that adjustment gives
  double stepS = 0;              // the amount to add to the clock (kStep)
  bool afterGap = false;         // the step is the first measurement after a gap
  bool justLocked = false;       // true once, on the measurement that locked the loop
  bool lateLines = false;        // true once: the lines have come late for a while
};

// The loop's state, plain data; a fresh one knows nothing of the clock.
struct ClockDiscipline {
  DisciplineLimits limits;
  bool started = false;
  double lastTakenS = 0;          // when the last measurement was taken
  double lastErrorS = 0;          // its error
  double frequencyPpm = 0;        // the learned rate that cancels the clock's drift
  double steadyFrequencyPpm = 0;  // the same, smoothed over minutes
  double smoothedErrorS = 0;
  double withinBoundSinceS = 0;
  bool locked = false;
  bool holding = false;
  double holdPhaseS = 0;  // the error the rate given while holding adds
  double lastCallS = 0;
  std::uint32_t given = 0;  // the adjustment given last, 0 for none yet
  int outlierRun = 0;
  double runLowS = 0;  // the least and the largest error of the run
  double runHighS = 0;
  double lastSeenS = 0;       // the last call, with a measurement or without
  bool measureAgain = false;  // after a gap: the next measurement is taken as at a start
  double gapS = 0;            // the last gap's length
  int lateRun = 0;            // measurements in a row later than the gate
  double lateLeastS = 0;      // how late the least and the most late of them were
  double lateMostS = 0;
  bool lateNamed = false;
  bool stepsRefused = false;  // the clock refused a step: errors are slewed, however large
};

// At the start a clock behind the measurement is stepped forward at once (the
// first setting); one ahead is slewed back, unless it is beyond the step
// limit. So the clock goes back only beyond the limit.
bool StepsAtStart(const DisciplineLimits& limits, double errorS);
// After a gap the same, but a clock behind by less than the gate is slewed
// forward: the loop knows the clock's rate by then, and keeps its lock.
bool StepsAfterGap(const DisciplineLimits& limits, double errorS);

// One measurement: at timeS (seconds on a steady count) the clock was errorS
// ahead of the true time (negative: behind).
Steering SteerClock(ClockDiscipline& loop, double timeS, double errorS);

// Called when a pass brings no measurement: after holdAfterS without one, the
// clock keeps the learned frequency, and no phase correction but the one the
// adjustment's whole units need to give that frequency on average.
Steering SteerWithoutMeasurement(ClockDiscipline& loop, double timeS);

// The clock refused the step the loop asked for: it is still errorS off, and
// the loop slews that away from now on instead of stepping.
void StepRefused(ClockDiscipline& loop, double errorS);

}  // namespace discipline
