// Over a run of minutes, the clock's error moved by its drift and by the
// rate it was given: e(b) - e(a) = drift * T + the integral of the rate.
// Each minute's row holds its mean error and its mean rate, so the integral
// between two rows' errors is the trapezoid of their rates (exact when the
// rate is steady within each minute).
#include "checker/stats/steered_drift.h"

#include <algorithm>
#include <cmath>

namespace {

// Rows further apart than this are no run: the fix was lost, the program
// stopped, or a minute had no measurement to write.
constexpr std::int64_t kLongestStepMs = 90000;
constexpr double kStepLimitMs = 500;  // the steering's: a larger error is stepped
constexpr double kEndsTimes = 3.0;
constexpr double kLeastScatterMs = 0.1;
// The rate is written to a tenth of a ppm: each minute's is off by half that.
constexpr double kRateRoundingPpm = 0.05;

constexpr double kMinuteMs = 60000;

double ownPpm[kStatsRowSlots];  // each pair's, then its distance from the drift; no heap

double ErrorMs(const SteeredRow& row) {
  return -(row.exactMs - row.lagMs / 2);
}

// The error the rate alone moved the clock by, from row a to row b.
double RateMovedMs(const SteeredRow& a, const SteeredRow& b) {
  return (a.ratePpm + b.ratePpm) / 2 * 1e-6 * static_cast<double>(b.utcMs - a.utcMs);
}

bool Continues(const SteeredRow& a, const SteeredRow& b) {
  const std::int64_t apart = b.utcMs - a.utcMs;
  return apart > 0 && apart <= kLongestStepMs && !SteppedMinute(a) && !SteppedMinute(b);
}

double Median(double* values, int count) {
  std::sort(values, values + count);
  return values[count / 2];
}

}  // namespace

bool SteppedMinute(const SteeredRow& row) {
  return std::fabs(row.exactMs) > kStepLimitMs;
}

void FitSteeredDrift(const StatsTable& table, SteeredFit& fit) {
  fit = SteeredFit{};
  double gainedMs = 0;
  double lagMs = 0;
  int pairs = 0;
  bool inRun = false;
  for (int i = 1; i < table.steeredCount; ++i) {
    const SteeredRow& a = table.steered[i - 1];
    const SteeredRow& b = table.steered[i];
    if (!Continues(a, b)) {
      inRun = false;
      continue;
    }
    const double apartMs = static_cast<double>(b.utcMs - a.utcMs);
    const double ownMs = ErrorMs(b) - ErrorMs(a) - RateMovedMs(a, b);
    gainedMs += ownMs;
    fit.timeMs += apartMs;
    ownPpm[pairs++] = ownMs / apartMs * 1e6;
    fit.minutes += inRun ? 1 : 2;
    if (!inRun) lagMs += (a.lagMs + b.lagMs) / 2;
    fit.runs += inRun ? 0 : 1;
    inRun = true;
  }
  if (fit.timeMs <= 0) return;
  fit.known = true;
  fit.driftPpm = gainedMs / fit.timeMs * 1e6;
  // A pair's own error about the drift over its minute: the two minutes'
  // noise, robust.
  for (int i = 0; i < pairs; ++i) ownPpm[i] = std::fabs(ownPpm[i] - fit.driftPpm);
  fit.scatterMs = 1.4826 * Median(ownPpm, pairs) * 1e-6 * kMinuteMs / std::sqrt(2.0);
  // Each run leaves the noise of its two ends, and a clock read with its
  // tick up to half a tick at each; the rates' rounding is a bound.
  const double endsMs = kEndsTimes * std::max(fit.scatterMs, kLeastScatterMs) * std::sqrt(fit.runs);
  fit.uncertaintyPpm = (endsMs + lagMs) / fit.timeMs * 1e6 + kRateRoundingPpm;
}
