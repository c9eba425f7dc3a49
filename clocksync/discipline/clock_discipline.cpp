// The control loop: a phase-locked loop of the second type. Its frequency
// term learns the clock's drift over minutes; its phase term slews the
// remaining error away. Outliers are held against, a lasting jump followed.
#include "clocksync/discipline/clock_discipline.h"

#include <algorithm>
#include <cmath>

#include "clocksync/discipline/outlier_gate.h"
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
// The phase term keeps at least this much room beside a learned frequency
// near the bound.
constexpr double kLeastPhaseRoomPpm = 50;
constexpr double kSteadyTimeS = 120;  // the learned frequency smoothed over this, for the room
// What one measurement may be off by: the coarse reading's tick, the
// receiver's jitter and a USB adapter's latency timer.
constexpr double kNoiseS = 0.016;

double Clamp(double value, double bound) {
  return std::max(-bound, std::min(bound, value));
}

// The phase term's room: what the bound leaves beside the learned frequency
// (smoothed, so that the room does not follow the frequency term's own
// noise), the same either way. Near the bound (a drift of 300 ppm leaves
// 200 ppm on one side, 800 on the other) a room cut on one side only would
// cut the reading's noise on that side only, and the clock would run a few
// ms off to the other.
double PhaseRoomPpm(const ClockDiscipline& loop) {
  return std::max(loop.limits.maxRatePpm - std::fabs(loop.steadyFrequencyPpm), kLeastPhaseRoomPpm);
}

// Pulling in, the phase term answers each measurement within a few seconds;
// where the room is small (near the bound), its time grows so that one
// measurement's noise asks for no more than the room. The room would
// otherwise cut that noise, and noise that is not the same either way (a
// coarse reading whose tick keeps one phase against the receiver's second)
// would leave the clock a few ms off, and unable to lock.
double TimeConstant(const ClockDiscipline& loop) {
  if (loop.locked) return loop.limits.lockedTimeS;
  return std::max(loop.limits.pullInTimeS, kNoiseS / (PhaseRoomPpm(loop) * 1e-6));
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

// The rate that slews errorS away over the loop's time, within the room.
double SlewingRate(const ClockDiscipline& loop, double errorS) {
  return loop.frequencyPpm + Clamp(-errorS / TimeConstant(loop) * 1e6, PhaseRoomPpm(loop));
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
  return Give(loop, SteerAction::kHold, SlewingRate(loop, loop.holdPhaseS));
}

void Take(ClockDiscipline& loop, double timeS, double errorS) {
  loop.started = true;
  loop.holding = false;
  loop.measureAgain = false;
  ForgetOutliers(loop);
  loop.lastTakenS = timeS;
  loop.lastErrorS = errorS;
}

Steering Step(ClockDiscipline& loop, double timeS, double errorS) {
  const bool afterGap = loop.measureAgain;
  Take(loop, timeS, 0);
  loop.smoothedErrorS = 0;
  loop.locked = false;
  loop.withinBoundSinceS = timeS;
  loop.given = 0;
  Steering steering = Give(loop, SteerAction::kStep, loop.frequencyPpm);
  steering.action = SteerAction::kStep;
  steering.stepS = -errorS;
  steering.afterGap = afterGap;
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

// The frequency term learns from the error the phase term answered, within
// its room, and nothing from an error beyond the gate (a clock ahead at the
// start or after a gap, a step refused): slewed away at the bound for
// minutes, that would wind the term up to the bound, and the clock overshoot
// by as much again.
void LearnFrequency(ClockDiscipline& loop, double errorS, double stepS) {
  if (std::fabs(errorS) > loop.limits.gateS) return;
  const double tau = TimeConstant(loop);
  const double answered = Clamp(errorS, PhaseRoomPpm(loop) * 1e-6 * tau);
  loop.frequencyPpm =
      Clamp(loop.frequencyPpm - answered * stepS / (tau * kIntegralFactor * tau) * 1e6,
            loop.limits.maxRatePpm);
  loop.steadyFrequencyPpm +=
      (loop.frequencyPpm - loop.steadyFrequencyPpm) * std::min(1.0, stepS / kSteadyTimeS);
}

Steering Slew(ClockDiscipline& loop, double timeS, double errorS) {
  const double stepS = loop.started ? std::min(timeS - loop.lastTakenS, kMaxStepS) : 0;
  if (!loop.started) loop.withinBoundSinceS = timeS;
  LearnFrequency(loop, errorS, stepS);
  Take(loop, timeS, errorS);
  const bool justLocked = NoteLock(loop, timeS, errorS, stepS);
  Steering steering = Give(loop, SteerAction::kSlew, SlewingRate(loop, errorS));
  steering.justLocked = justLocked;
  return steering;
}

// A gap longer than any pass of the program lasts: the PC slept (or the
// program was held). Windows set the clock from its RTC at the resume, so
// neither the last error nor what holding added up across the gap says
// anything now; the learned frequency still holds.
void NoteCall(ClockDiscipline& loop, double timeS) {
  if (loop.started && timeS - loop.lastSeenS > loop.limits.gapS) {
    loop.measureAgain = true;
    loop.holding = false;
    loop.gapS = timeS - loop.lastSeenS;
    ForgetOutliers(loop);
  }
  loop.lastSeenS = timeS;
}

}  // namespace

bool StepsAtStart(const DisciplineLimits& limits, double errorS) {
  return errorS < 0 || errorS > limits.stepLimitS;
}

bool StepsAfterGap(const DisciplineLimits& limits, double errorS) {
  return errorS < -limits.gateS || errorS > limits.stepLimitS;
}

Steering SteerClock(ClockDiscipline& loop, double timeS, double errorS) {
  NoteCall(loop, timeS);
  if (loop.measureAgain) {
    if (StepsAfterGap(loop.limits, errorS) && !loop.stepsRefused) return Step(loop, timeS, errorS);
    return Slew(loop, timeS, errorS);
  }
  bool lateLines = false;
  if (loop.started && HeldAgainst(loop, errorS, lateLines)) {
    Steering steering = Hold(loop, timeS);
    steering.lateLines = lateLines;
    return steering;
  }
  if (std::fabs(errorS) > loop.limits.stepLimitS && !loop.stepsRefused) {
    return Step(loop, timeS, errorS);
  }
  return Slew(loop, timeS, errorS);
}

Steering SteerWithoutMeasurement(ClockDiscipline& loop, double timeS) {
  NoteCall(loop, timeS);
  if (!loop.started || timeS - loop.lastTakenS < loop.limits.holdAfterS) return Steering{};
  return Hold(loop, timeS);
}

void StepRefused(ClockDiscipline& loop, double errorS) {
  loop.stepsRefused = true;
  loop.lastErrorS = errorS;
}

}  // namespace discipline
