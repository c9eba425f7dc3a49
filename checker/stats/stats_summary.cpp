#include "checker/stats/stats_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "checker/stats/steered_drift.h"
#include "clocksync/diagnostics/setting_hold.h"

namespace {

// A drift may wander this much (temperature) without a pair being left out.
constexpr double kWanderPpm = 5.0;
constexpr double kScatterTimes = 6.0;
constexpr double kEndsTimes = 3.0;
constexpr double kLeastKeepMs = 50.0;
constexpr std::int64_t kFixWaitMs = 5 * 60000;
constexpr double kGgasPerMinute = 60;

struct Pair {
  double rate;  // -c/t
  double weight;
};

std::int64_t scratch[kStatsRowSlots];  // sorted copies; no heap
Pair pairs[kStatsRowSlots];

// The correction with the reading's lag taken out: a clock read with its
// tick lags by 0 up to a tick, the middle of which is taken; the rest stays
// in the drift's uncertainty (lagMs / 2 a pair).
double Centred(const StatsRow& row) {
  return row.exactMs - row.lagMs / 2;
}

std::int64_t Percentile(int count, int percent) {
  std::sort(scratch, scratch + count);
  const int rank = static_cast<int>((static_cast<std::int64_t>(count) * percent + 99) / 100);
  return scratch[rank > 0 ? rank - 1 : 0];
}

void SummarizeCorrections(const StatsTable& table, StatsSummary& s) {
  int largestAt = 0;
  for (int i = 0; i < table.count; ++i) {
    scratch[i] = table.rows[i].correctionMs;
    if (std::llabs(scratch[i]) > std::llabs(table.rows[largestAt].correctionMs)) largestAt = i;
  }
  s.correctionLargest = table.rows[largestAt].correctionMs;
  s.largestAtMs = table.rows[largestAt].utcMs;
  s.correctionMedian = Percentile(table.count, 50);
  for (int i = 0; i < table.count; ++i) scratch[i] = std::llabs(table.rows[i].correctionMs);
  s.correctionP95 = Percentile(table.count, 95);
}

void SummarizeDelays(const StatsTable& table, StatsSummary& s) {
  for (int i = 0; i < table.count; ++i) scratch[i] = table.rows[i].delayMs;
  s.delayMedian = static_cast<std::int32_t>(Percentile(table.count, 50));
  s.delayP95 = static_cast<std::int32_t>(Percentile(table.count, 95));
  s.delayMax = static_cast<std::int32_t>(scratch[table.count - 1]);
}

// Keeps the longest gaps, longest first.
void NoteGap(StatsSummary& s, std::int64_t fromMs, std::int64_t lengthMs) {
  ++s.gapCount;
  s.gapTotalMs += lengthMs;
  int at = s.longestGapCount;
  if (at == kLongestGapSlots) {
    if (s.longestGaps[at - 1].lengthMs >= lengthMs) return;
    --at;  // the shortest kept makes room
  } else {
    ++s.longestGapCount;
  }
  while (at > 0 && s.longestGaps[at - 1].lengthMs < lengthMs) {
    s.longestGaps[at] = s.longestGaps[at - 1];
    --at;
  }
  s.longestGaps[at] = StatsGap{fromMs, lengthMs};
}

// No steered minute between the two settings: the clock ran by itself.
bool LeftToItself(const StatsRow& before, const StatsRow& after) {
  return before.steeredBefore == after.steeredBefore;
}

// The drift first from the weighted median of the pairs' rates: one wild pair
// cannot move it.
double RobustDrift(const StatsTable& table) {
  int count = 0;
  double total = 0;
  for (int i = 1; i < table.count; ++i) {
    const double t = static_cast<double>(table.rows[i].utcMs - table.rows[i - 1].utcMs);
    if (t <= 0 || !LeftToItself(table.rows[i - 1], table.rows[i])) continue;
    pairs[count++] = Pair{-Centred(table.rows[i]) / t, t};
    total += t;
  }
  if (count == 0) return 0;
  std::sort(pairs, pairs + count, [](const Pair& a, const Pair& b) { return a.rate < b.rate; });
  double sum = 0;
  for (int i = 0; i < count; ++i) {
    sum += pairs[i].weight;
    if (sum >= total / 2) return pairs[i].rate;
  }
  return pairs[count - 1].rate;
}

// Leaves out the pairs far from the drift screenPpm; the drift of the rest is
// their corrections' sum over their time's: the jitter of the settings
// within a run of pairs cancels.
void SumKeptPairs(const StatsTable& table, StatsSummary& s, int& runs, double& time,
                  double& lagMs) {
  double corrections = 0;
  lagMs = 0;
  bool inRun = false;
  runs = 0;
  time = 0;
  s.pairsUsed = 0;
  s.pairsLeftOut = 0;
  for (int i = 1; i < table.count; ++i) {
    const bool kept = DriftPairKept(s, table.rows[i - 1], table.rows[i]);
    if (kept) {
      corrections += Centred(table.rows[i]);
      lagMs += table.rows[i].lagMs / 2;
      time += static_cast<double>(table.rows[i].utcMs - table.rows[i - 1].utcMs);
      ++s.pairsUsed;
      runs += inRun ? 0 : 1;
    } else {
      ++s.pairsLeftOut;
    }
    inRun = kept;
  }
  if (time > 0) s.driftPpm = -corrections / time * 1e6;
  s.pairsTimeMs = time;
}

// Screened first against the weighted median of the pairs' rates, which one
// wild pair cannot move but which is coarse when the pairs are short; then
// once more against the drift of the pairs kept.
void FitDrift(const StatsTable& table, StatsSummary& s) {
  const double rate = RobustDrift(table);
  int count = 0;
  for (int i = 1; i < table.count; ++i) {
    const double t = static_cast<double>(table.rows[i].utcMs - table.rows[i - 1].utcMs);
    if (t <= 0 || !LeftToItself(table.rows[i - 1], table.rows[i])) continue;
    const double residual = Centred(table.rows[i]) + rate * t;
    scratch[count++] = static_cast<std::int64_t>(std::llround(std::fabs(residual) * 1000));
  }
  if (count == 0) return;
  s.scatterMs = 1.4826 * static_cast<double>(Percentile(count, 50)) / 1000;
  s.keepWithinMs = std::max(kScatterTimes * s.scatterMs, kLeastKeepMs);
  s.screenPpm = rate * 1e6;
  int runs = 0;
  double time = 0;
  double lagMs = 0;
  SumKeptPairs(table, s, runs, time, lagMs);
  if (time <= 0) return;
  s.screenPpm = s.driftPpm;
  SumKeptPairs(table, s, runs, time, lagMs);
  if (time <= 0) return;
  s.driftKnown = true;
  // Each run of pairs leaves the jitter of its two ends; a clock read with
  // its tick leaves each correction up to half a tick off its centred value,
  // and that need not cancel (the settings may fall at one phase of the tick).
  // The ends are taken at three times the scatter: the truth is inside the
  // uncertainty, not only most of the time.
  const double jitter = std::max(s.scatterMs, 1.0);
  s.driftUncertaintyPpm = (kEndsTimes * jitter * std::sqrt(runs) + lagMs) / time * 1e6;
}

// The drift may wander from what the file shows (a room warms in the day and
// cools at night): the interval leaves room for that wander too.
void ChooseIntervals(StatsSummary& s) {
  const double perMs = (std::fabs(s.driftPpm) + s.driftUncertaintyPpm + kWanderPpm) * 1e-6;
  // A setting is off by about the scatter of a pair over the square root of two.
  const double settingMs = 2 * s.scatterMs / std::sqrt(2.0);
  for (int i = 0; i < kLimitCount; ++i) {
    s.intervalMin[i] = 0;
    const double room = kLimitsMs[i] - settingMs;
    if (!s.driftKnown) {
      s.reach[i] = IntervalReach::kNoDrift;
    } else if (room <= 0) {
      s.reach[i] = IntervalReach::kTooScattered;
    } else {
      const double minutes = room / perMs / 60000;
      s.intervalMin[i] = static_cast<std::int32_t>(std::min<double>(minutes, kLongestIntervalMin));
      s.reach[i] = s.intervalMin[i] < 1 ? IntervalReach::kEveryGga : IntervalReach::kInterval;
    }
  }
}

// The settings whose correction no drift explains, by Tockwise's own rule;
// named when kNotHeldInARow of them come in a row.
void CheckSettingsHold(const StatsTable& table, StatsSummary& s) {
  SettingHold hold;
  StartSettingHold(hold);
  int runStart = 0;
  int count = 0;
  for (int i = 0; i < table.count; ++i) {
    const StatsRow& row = table.rows[i];
    const bool named = NoteSettingHold(hold, row.utcMs, row.exactMs);
    if (hold.inARow == 1) runStart = i;
    if (hold.inARow > 0) scratch[count++] = row.correctionMs;
    if (named && !s.notHeld) {
      s.notHeld = true;
      s.notHeldFromMs = table.rows[runStart].utcMs;
    }
  }
  s.notHeldSettings = count;
  if (s.notHeld) s.notHeldCorrectionMs = Percentile(count, 50);
}

// The wait Tockwise counted for an interval: milliseconds in 32 bits, so that
// an interval below 0 (once taken from the command line unchecked; -1 waited
// 49.7 days) is read as the wait it made.
std::int64_t CountedWaitMs(std::int32_t intervalMin) {
  return static_cast<std::uint32_t>(static_cast<std::uint32_t>(intervalMin) * 60000u);
}

// The time the clock was kept, settings and steered minutes in file order:
// nothing for longer than twice the interval in force (a minute, steered),
// plus five minutes for a receiver that waits for its fix, is a gap.
void NoteGaps(const StatsTable& table, StatsSummary& s) {
  std::int64_t lastMs = 0;
  bool any = false;
  auto keep = [&](std::int64_t atMs, std::int32_t intervalMin) {
    if (any && atMs - lastMs > GapLimitMs(intervalMin)) NoteGap(s, lastMs, atMs - lastMs);
    lastMs = atMs;
    any = true;
  };
  int minute = 0;
  for (int i = 0; i <= table.count; ++i) {
    const int upTo = i < table.count ? table.rows[i].steeredBefore : table.steeredCount;
    for (; minute < upTo; ++minute) keep(table.steered[minute].utcMs, 1);
    if (i < table.count) keep(table.rows[i].utcMs, table.rows[i].intervalMin);
  }
}

// The drift from a steered clock's minutes beside the settings' pairs, each
// weighed by the time it spans; so is the uncertainty. Where no pair of
// settings shows a setting's scatter, one minute's (sixty GGAs at one a
// second) stands for it.
void AddSteeredDrift(const StatsTable& table, StatsSummary& s) {
  SteeredFit fit;
  FitSteeredDrift(table, fit);
  if (!fit.known) return;
  s.steeredMinutes = fit.minutes;
  s.steeredRuns = fit.runs;
  const double pairs = s.driftKnown ? s.pairsTimeMs : 0;
  const double all = pairs + fit.timeMs;
  s.driftPpm = (s.driftPpm * pairs + fit.driftPpm * fit.timeMs) / all;
  s.driftUncertaintyPpm = (s.driftUncertaintyPpm * pairs + fit.uncertaintyPpm * fit.timeMs) / all;
  if (!s.driftKnown) s.scatterMs = fit.scatterMs * std::sqrt(kGgasPerMinute);
  s.driftKnown = true;
}

}  // namespace

std::int64_t GapLimitMs(std::int32_t intervalMin) {
  return 2 * CountedWaitMs(intervalMin) + kFixWaitMs;
}

bool IsGap(const StatsRow& before, const StatsRow& after) {
  return after.utcMs - before.utcMs > GapLimitMs(after.intervalMin);
}

bool DriftPairKept(const StatsSummary& s, const StatsRow& before, const StatsRow& after) {
  const double t = static_cast<double>(after.utcMs - before.utcMs);
  if (t <= 0 || !LeftToItself(before, after)) return false;
  const double residual = Centred(after) + s.screenPpm * 1e-6 * t;
  return std::fabs(residual) <= s.keepWithinMs + kWanderPpm * 1e-6 * t;
}

void SummarizeStats(const StatsTable& table, StatsSummary& s) {
  s = StatsSummary{};
  s.settings = table.count;
  NoteGaps(table, s);
  if (table.count > 0) {
    s.firstMs = table.rows[0].utcMs;
    s.lastMs = table.rows[table.count - 1].utcMs;
    SummarizeCorrections(table, s);
    SummarizeDelays(table, s);
    CheckSettingsHold(table, s);
    if (!s.notHeld) FitDrift(table, s);
  }
  if (s.notHeld) return;  // no drift, no intervals: they would be made of its steps
  AddSteeredDrift(table, s);
  if (s.settings > 0 || s.driftKnown) ChooseIntervals(s);
}
