// The control loop: a phase-locked loop of the second type. Its frequency
// term learns the clock's drift over minutes; its phase term slews the
// remaining error away. Outliers are held against, a lasting jump followed.
#include "clocksync/discipline/clock_discipline.h"

#include <algorithm>
#include <cmath>

#include "clocksync/discipline/rate_adjustment.h"

namespace discipline {
namespace {

// With the frequency term's time four times the phase term's, the loop is
// critically damped: it pulls in without overshooting.
constexpr double kIntegralFactor = 4.0;
// The frequency term learns from at most this much time per measurement, so
// that the first one after a long silence does not count as an hour's worth.
constexpr double kMaxStepS = 2.0;
constexpr double kSmoothing = 1.0 / 32;  // of the error, for the lock test
constexpr double kUnlockFactor = 10;

double Clamp(double value, double bound) {
  return std::max(-bound, std::min(bound, value));
}

double TimeConstant(const ClockDiscipline& loop) {
  return loop.locked ? loop.limits.lockedTimeS : loop.limits.pullInTimeS;
}

// The rate in whole units of the adjustment; kKeep when that is what the
// clock has already.
Steering Give(ClockDiscipline& loop, SteerAction action, double ratePpm) {
  const DisciplineLimits& limits = loop.limits;
  Steering steering;
  steering.adjustment = AdjustmentForRate(limits.increment, ratePpm, limits.maxRatePpm);
  steering.ratePpm = RateOfAdjustment(limits.increment, steering.adjustment);
  steering.action = steering.adjustment == loop.given ? SteerAction::kKeep : action;
  loop.given = steering.adjustment;
  return steering;
}

double GivenPpm(const ClockDiscipline& loop) {
  return loop.given == 0 ? 0 : RateOfAdjustment(loop.limits.increment, loop.given);
}

bool IsOutlier(const ClockDiscipline& loop, double timeS, double errorS) {
  const double gap = timeS - loop.lastTakenS;
  const double gate = loop.limits.gateS + loop.limits.gateGrowthPpm * 1e-6 * gap;
  return std::fabs(errorS - loop.lastErrorS) > gate;
}

// True once the outliers agree with each other long enough to be the truth
// (the clock was changed by hand, the PC slept).
bool RunIsTheTruth(ClockDiscipline& loop, double errorS) {
  if (loop.outlierRun > 0 && std::fabs(errorS - loop.lastOutlierS) > loop.limits.gateS) {
    loop.outlierRun = 0;
  }
  loop.lastOutlierS = errorS;
  return ++loop.outlierRun >= loop.limits.outliersToFollow;
}

// The learned frequency, its whole units dithered so that the error they add
// is slewed away as it builds up.
Steering Hold(ClockDiscipline& loop, double timeS) {
  if (!loop.holding) {
    loop.holding = true;
    loop.holdPhaseS = 0;
    loop.lastCallS = timeS;
  }
  loop.holdPhaseS += (GivenPpm(loop) - loop.frequencyPpm) * 1e-6 * (timeS - loop.lastCallS);
  loop.lastCallS = timeS;
  const double tau = TimeConstant(loop);
  return Give(loop, SteerAction::kHold, loop.frequencyPpm - loop.holdPhaseS / tau * 1e6);
}

void Take(ClockDiscipline& loop, double timeS, double errorS) {
  loop.started = true;
  loop.holding = false;
  loop.outlierRun = 0;
  loop.lastTakenS = timeS;
  loop.lastErrorS = errorS;
}

Steering Step(ClockDiscipline& loop, double timeS, double errorS) {
  Take(loop, timeS, 0);
  loop.smoothedErrorS = 0;
  loop.locked = false;
  loop.withinBoundSinceS = timeS;
  loop.given = 0;
  Steering steering = Give(loop, SteerAction::kStep, loop.frequencyPpm);
  steering.action = SteerAction::kStep;
  steering.stepS = -errorS;
  return steering;
}

// Locked once the smoothed error has stayed within the bound for lockHoldS;
// unlocked when it leaves kUnlockFactor times the bound (a clock changed by
// hand, slewed back).
bool NoteLock(ClockDiscipline& loop, double timeS, double errorS, double stepS) {
  loop.smoothedErrorS += (errorS - loop.smoothedErrorS) * std::min(1.0, stepS * kSmoothing);
  const double smoothed = std::fabs(loop.smoothedErrorS);
  if (smoothed > loop.limits.lockBoundS) loop.withinBoundSinceS = timeS;
  if (smoothed > loop.limits.lockBoundS * kUnlockFactor) loop.locked = false;
  if (loop.locked || timeS - loop.withinBoundSinceS < loop.limits.lockHoldS) return false;
  loop.locked = true;
  return true;
}

Steering Slew(ClockDiscipline& loop, double timeS, double errorS) {
  const double stepS = loop.started ? std::min(timeS - loop.lastTakenS, kMaxStepS) : 0;
  if (!loop.started) loop.withinBoundSinceS = timeS;
  const double tau = TimeConstant(loop);
  const double bound = loop.limits.maxRatePpm;
  loop.frequencyPpm =
      Clamp(loop.frequencyPpm - errorS * stepS / (tau * kIntegralFactor * tau) * 1e6, bound);
  Take(loop, timeS, errorS);
  const bool justLocked = NoteLock(loop, timeS, errorS, stepS);
  Steering steering = Give(loop, SteerAction::kSlew, loop.frequencyPpm - errorS / tau * 1e6);
  steering.justLocked = justLocked;
  return steering;
}

}  // namespace

Steering SteerClock(ClockDiscipline& loop, double timeS, double errorS) {
  if (loop.started && IsOutlier(loop, timeS, errorS) && !RunIsTheTruth(loop, errorS)) {
    return Hold(loop, timeS);
  }
  if (std::fabs(errorS) > loop.limits.stepLimitS) return Step(loop, timeS, errorS);
  return Slew(loop, timeS, errorS);
}

Steering SteerWithoutMeasurement(ClockDiscipline& loop, double timeS) {
  if (!loop.started || timeS - loop.lastTakenS < loop.limits.holdAfterS) return Steering{};
  return Hold(loop, timeS);
}

}  // namespace discipline
