// The simulated day: one line feed a second, the clock between them moving at
// its drift plus the rate it was given.
#include "tests/clocksync/discipline/simulated_day.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "clocksync/discipline/clock_discipline.h"
#include "clocksync/discipline/rate_adjustment.h"

namespace test {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::uint32_t kIncrement = 156250;  // 100 ns units per interrupt
constexpr double kTickS = kIncrement * 1e-7;  // 15.625 ms
constexpr double kReceiverDelayS = 0.35;      // GGA's second to its line feed
constexpr double kSettingIntervalS = 3600;    // the stepping mode's

struct Day {
  const DayCase& c;
  DayFigures figures;
  std::mt19937 random;
  double now = 0;          // true time
  double error = 0;        // the clock's true error: ahead when positive
  double oscillatorS = 0;  // the time the PC's oscillator has counted
  double ratePpm = 0;
  double firstSettingS = -1;  // the first GGA: set, or slewed from
  double lastSettingS = 0;
  bool everLocked = false;
  bool settled = false;
  double resumedAtS = -1;
  bool measuredAfterResume = false;
  discipline::ClockDiscipline loop;

  explicit Day(const DayCase& dayCase)
      : c(dayCase), random(static_cast<unsigned>(2026 + dayCase.driftPpm * 7)) {}

  double Uniform(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  }
  double DriftPpm(double t) const {
    return c.driftPpm + c.wanderPpm * std::sin(2 * kPi * t / c.dayS);
  }
  bool Within(double t, double start, double length) const {
    return length > 0 && t >= start && t < start + length;
  }
  double OffsetS() const { return kReceiverDelayS + c.latencyTimerMs / 2000; }

  void Note() {
    const double ms = std::fabs(error) * 1000;
    figures.maxErrorMs = std::max(figures.maxErrorMs, ms);
    // A clock changed by hand is wrong until the loop has settled it again.
    if (settled) figures.maxErrorAfterLockMs = std::max(figures.maxErrorAfterLockMs, ms);
    if (Within(now, c.fixLossStartS, c.fixLossS)) {
      figures.maxErrorInFixLossMs = std::max(figures.maxErrorInFixLossMs, ms);
    }
    if (measuredAfterResume) {
      figures.maxErrorAfterResumeMs = std::max(figures.maxErrorAfterResumeMs, ms);
    }
  }

  void AdvanceTo(double t) {
    const double driftS = DriftPpm((now + t) / 2) * 1e-6 * (t - now);
    error += driftS + ratePpm * 1e-6 * (t - now);
    oscillatorS += t - now + driftS;
    now = t;
    Note();
  }

  void SetClock(double delayS) {
    const double before = error;
    error = OffsetS() - delayS;  // set to the GGA's time plus the offset
    if (firstSettingS < 0) {
      firstSettingS = now;
      figures.startStepS = error - before;
    } else {
      ++figures.steps;
      if (error < before) ++figures.backwardSteps;
    }
    lastSettingS = now;
    Note();
  }

  void Apply(const discipline::Steering& steering) {
    if (steering.justLocked && !everLocked) figures.lockS = now - firstSettingS;
    if (steering.justLocked && resumedAtS >= 0 && figures.relockAfterResumeS < 0) {
      figures.relockAfterResumeS = now - resumedAtS;
    }
    if (steering.justLocked) everLocked = settled = true;
    if (steering.lateLines) ++figures.lateLinesNamed;
    if (steering.action == discipline::SteerAction::kKeep) return;
    if (steering.action == discipline::SteerAction::kStep && c.refusesSteps) {
      ++figures.stepsRefused;
      StepRefused(loop, -steering.stepS);
    } else if (steering.action == discipline::SteerAction::kStep) {
      error += steering.stepS;
      ++figures.steps;
      if (steering.stepS < 0) ++figures.backwardSteps;
    }
    ratePpm = discipline::RateOfAdjustment(kIncrement, steering.adjustment);
    figures.maxRatePpm = std::max(figures.maxRatePpm, std::fabs(ratePpm));
    Note();
  }

  // The clock's error as Tockwise measures it: the reading when the line feed
  // arrived against the GGA's time plus the offset. The coarse reading lags
  // the clock by up to one interrupt, half of one on average. The interrupts
  // come from the PC's oscillator, whose drift moves their phase against the
  // receiver's second (the adjustment changes only what each one adds).
  double Measured(double delayS) const {
    double measured = error + delayS - OffsetS();
    const double ticking = c.fixedTickPhase ? now : oscillatorS;
    if (c.coarseReading) measured -= std::fmod(ticking, kTickS) - kTickS / 2;
    return measured;
  }

  // Asleep, nothing runs; at the resume Windows sets the clock from its RTC.
  bool Asleep(int n) {
    if (!Within(n, c.sleepAtS, c.sleepS)) return false;
    if (n + 1 == static_cast<int>(c.sleepAtS + c.sleepS)) {
      now = n + 1;
      error = c.errorAfterSleepS;
      resumedAtS = now;
      settled = false;
    }
    return true;
  }

  bool WaitsForFix(int n) const {
    return Within(n, c.fixLossStartS, c.fixLossS) ||
           Within(n, c.sleepAtS - c.holdBeforeSleepS, c.holdBeforeSleepS) ||
           (resumedAtS >= 0 && Within(n, resumedAtS, c.fixAfterResumeS));
  }

  // The first GGA: the stepping mode sets the clock from it; the steering
  // steps a clock that is behind (or beyond the step limit) and slews one
  // that is ahead.
  void Start(double delayS) {
    error = c.startErrorS;
    if (!c.steering || StepsAtStart(loop.limits, Measured(delayS))) {
      SetClock(delayS);
      return;
    }
    firstSettingS = now;
    Apply(SteerClock(loop, now, Measured(delayS)));
  }

  void Second(int n) {
    if (Asleep(n)) return;
    if (c.clockJumpS != 0 && n == static_cast<int>(c.clockJumpAtS)) {
      AdvanceTo(n);
      error += c.clockJumpS;
      settled = false;
    }
    double delay = kReceiverDelayS + Uniform(-c.jitterMs, c.jitterMs) / 1000 +
                   Uniform(0, c.latencyTimerMs) / 1000;
    if (Within(n, c.stallStartS, c.stallS)) delay += Uniform(c.stallLeastS, c.stallMostS);
    AdvanceTo(n + delay);
    if (n == static_cast<int>(c.fixLossStartS)) figures.errorAtFixLossMs = std::fabs(error) * 1000;
    if (WaitsForFix(n)) {
      if (c.steering && firstSettingS >= 0) Apply(SteerWithoutMeasurement(loop, now));
      return;
    }
    if (firstSettingS < 0) {
      Start(delay);
    } else if (c.steering) {
      const double glitch = c.glitchS != 0 && n == static_cast<int>(c.glitchAtS) ? c.glitchS : 0;
      Apply(SteerClock(loop, now, Measured(delay) - glitch));
      measuredAfterResume = resumedAtS >= 0;
    } else if (now - lastSettingS > kSettingIntervalS) {
      SetClock(delay);
    }
  }
};

}  // namespace

DayFigures RunDay(const DayCase& dayCase) {
  Day day(dayCase);
  const double fixLossS = dayCase.fixLossS;
  day.figures.wanderAllowanceMs =
      dayCase.wanderPpm * 1e-6 * (2 * kPi / dayCase.dayS) * fixLossS * fixLossS / 2 * 1000;
  for (int n = 0; n < static_cast<int>(dayCase.dayS); ++n) day.Second(n);
  day.figures.errorAtEndMs = std::fabs(day.error) * 1000;
  return day.figures;
}

DayCase PlainDay(const char* name, double driftPpm, bool coarse) {
  DayCase day{};
  day.name = name;
  day.driftPpm = driftPpm;
  day.coarseReading = coarse;
  return day;
}

DayCase LateDay(const char* name, double driftPpm, double leastS, double mostS) {
  DayCase day = PlainDay(name, driftPpm, false);
  day.stallStartS = 20000;
  day.stallS = 7200;
  day.stallLeastS = leastS;
  day.stallMostS = mostS;
  return day;
}

DayCase SleepDay(const char* name, double errorAfterSleepS) {
  DayCase day = PlainDay(name, 30, false);
  day.sleepAtS = 30000;
  day.sleepS = 8 * 3600;
  day.holdBeforeSleepS = 60;  // the loop holds across the sleep
  day.fixAfterResumeS = 120;
  day.errorAfterSleepS = errorAfterSleepS;
  return day;
}

DayCase JumpDay(const char* name, double driftPpm, bool coarse, double jumpS) {
  DayCase day = PlainDay(name, driftPpm, coarse);
  day.clockJumpAtS = 40000;
  day.clockJumpS = jumpS;
  return day;
}

DayCase StartDay(const char* name, double startErrorS) {
  DayCase day = PlainDay(name, 30, false);
  day.startErrorS = startErrorS;
  return day;
}

}  // namespace test
