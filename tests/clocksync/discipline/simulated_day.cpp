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
  double now = 0;    // true time
  double error = 0;  // the clock's true error: ahead when positive
  double ratePpm = 0;
  double firstSettingS = -1;
  double lastSettingS = 0;
  bool everLocked = false;
  bool settled = false;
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
  }

  void AdvanceTo(double t) {
    error += (DriftPpm((now + t) / 2) + ratePpm) * 1e-6 * (t - now);
    now = t;
    Note();
  }

  void SetClock(double delayS) {
    const double before = error;
    error = OffsetS() - delayS;  // set to the GGA's time plus the offset
    if (firstSettingS < 0) {
      firstSettingS = now;
    } else {
      ++figures.steps;
      if (error < before) ++figures.backwardSteps;
    }
    lastSettingS = now;
    Note();
  }

  void Apply(const discipline::Steering& steering) {
    if (steering.justLocked && !everLocked) figures.lockS = now - firstSettingS;
    if (steering.justLocked) everLocked = settled = true;
    if (steering.action == discipline::SteerAction::kKeep) return;
    if (steering.action == discipline::SteerAction::kStep) {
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
  // the clock by up to one interrupt, half of one on average.
  double Measured(double delayS) const {
    double measured = error + delayS - OffsetS();
    if (c.coarseReading) measured -= std::fmod(now, kTickS) - kTickS / 2;
    return measured;
  }

  void Second(int n) {
    if (c.clockJumpS != 0 && n == static_cast<int>(c.clockJumpAtS)) {
      AdvanceTo(n);
      error += c.clockJumpS;
      settled = false;
    }
    double delay = kReceiverDelayS + Uniform(-c.jitterMs, c.jitterMs) / 1000 +
                   Uniform(0, c.latencyTimerMs) / 1000;
    if (Within(n, c.stallStartS, c.stallS)) delay += Uniform(0.1, 0.9);
    AdvanceTo(n + delay);
    if (n == static_cast<int>(c.fixLossStartS)) figures.errorAtFixLossMs = std::fabs(error) * 1000;
    if (Within(n, c.fixLossStartS, c.fixLossS)) {
      if (c.steering && firstSettingS >= 0) Apply(SteerWithoutMeasurement(loop, now));
      return;
    }
    if (firstSettingS < 0) {
      SetClock(delay);
    } else if (c.steering) {
      Apply(SteerClock(loop, now, Measured(delay)));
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
  return day.figures;
}

}  // namespace test
