#include "checker/stats/stats_text.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "checker/stats/steering_summary.h"

namespace {

void Line(SummaryText& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

void Line(SummaryText& text, const char* format, ...) {
  if (text.count == kSummaryLineSlots) return;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text.lines[text.count++], kSummaryLineText, format, arguments);
  va_end(arguments);
}

void SkippedLines(const StatsTable& table, SummaryText& text) {
  if (table.malformed > 0 || table.cut > 0) {
    Line(text, "  rows skipped: %d malformed, %d cut last line%s (a power loss while writing)",
         table.malformed, table.cut, table.cut == 1 ? "" : "s");
  }
  if (table.leftOut > 0) {
    Line(text, "  rows left out: %d after the first %d", table.leftOut, kStatsRowSlots);
  }
  if (table.badHeader) Line(text, "  a file without the statistics header was not read");
}

// Instead of the drift: a correction that comes back after each setting is
// another program's doing, however fitted.
void NotHeldLines(const StatsSummary& s, SummaryText& text) {
  char from[24];
  FormatUtcMinute(s.notHeldFromMs, from);
  Line(text, "  PC clock drift: not measurable: the clock does not keep the time it is set to");
  Line(text, "  (from %s, %d settings each corrected it by far more than a PC clock", from,
       s.notHeldSettings);
  Line(text, "  drifts, median %+lld ms): another program sets it back? Look for a virtual",
       static_cast<long long>(s.notHeldCorrectionMs));
  Line(text, "  machine's time sync, the Windows Time service, another time tool or a policy");
}

void DriftLines(const StatsSummary& s, SummaryText& text) {
  if (s.notHeld) return NotHeldLines(s, text);
  if (!s.driftKnown) {
    Line(text, "  PC clock drift: unknown (no two settings whose corrections fit together)");
    return;
  }
  Line(text, "  PC clock drift: %+.2f ppm +/- %.2f ppm (it %s %.0f ms an hour)", s.driftPpm,
       s.driftUncertaintyPpm, s.driftPpm >= 0 ? "gains" : "loses", std::fabs(s.driftPpm) * 3.6);
  if (s.steeredMinutes > 0) {
    Line(text, "  from the rate the steering gave in %d minutes (%d run%s)%s", s.steeredMinutes,
         s.steeredRuns, s.steeredRuns == 1 ? "" : "s", s.pairsUsed > 0 ? ", and" : "");
  }
  if (s.pairsUsed == 0 && s.steeredMinutes > 0) return;
  Line(text, "  from %d pairs of settings, %d left out (a clock step by hand, or one made",
       s.pairsUsed, s.pairsLeftOut);
  Line(text, "  while Tockwise was not running); a setting scatters by %.1f ms", s.scatterMs);
}

void GapLines(const StatsSummary& s, SummaryText& text) {
  if (s.gapCount == 0) {
    Line(text, "  gaps where nothing was set: none");
    return;
  }
  char total[32];
  FormatDuration(s.gapTotalMs, total);
  Line(text, "  gaps where nothing was set: %d, %s in all; the longest:", s.gapCount, total);
  for (int i = 0; i < s.longestGapCount; ++i) {
    char length[32];
    char from[24];
    FormatDuration(s.longestGaps[i].lengthMs, length);
    FormatUtcMinute(s.longestGaps[i].fromMs, from);
    Line(text, "    %s from %s", length, from);
  }
}

void IntervalLines(const StatsSummary& s, SummaryText& text) {
  if (s.notHeld) {
    Line(text, "  intervals: none to suggest while the clock does not keep the time it is set to");
    return;
  }
  for (int i = 0; i < kLimitCount; ++i) {
    switch (s.reach[i]) {
      case IntervalReach::kInterval:
        Line(text, "  to stay within %d ms: GPSTSyncInterval=%d", static_cast<int>(kLimitsMs[i]),
             static_cast<int>(s.intervalMin[i]));
        break;
      case IntervalReach::kEveryGga:
        Line(text, "  to stay within %d ms: GPSTSyncInterval=0 (a setting at every GGA)",
             static_cast<int>(kLimitsMs[i]));
        break;
      case IntervalReach::kTooScattered:
        Line(text, "  to stay within %d ms: not reachable, the settings themselves scatter more",
             static_cast<int>(kLimitsMs[i]));
        break;
      case IntervalReach::kNoDrift:
        Line(text, "  to stay within %d ms: unknown without the drift",
             static_cast<int>(kLimitsMs[i]));
        break;
    }
  }
}

// A steered clock's minutes, apart from the settings: how far off it was
// (the minute's mean) and the rates it was given.
void SteeringLines(const StatsTable& table, SummaryText& text) {
  SteeringSummary s;
  if (!SummarizeSteering(table, s)) return;
  char first[24];
  char last[24];
  FormatUtcMinute(s.firstMs, first);
  FormatUtcMinute(s.lastMs, last);
  Line(text, "  steered (SteerClock=1): %d minutes, from %s to %s", s.minutes, first, last);
  Line(text, "  its error as a correction: median %+.1f ms, 95%% within %.1f ms, largest %+.1f ms",
       s.correctionMedianMs, s.correctionP95Ms, s.correctionLargestMs);
  if (s.steps > 0) {
    char at[24];
    FormatUtcMinute(s.largestStepAtMs, at);
    Line(text, "  stepped beyond the steering limit: %d time%s, the largest %+.0f ms (%s)", s.steps,
         s.steps == 1 ? "" : "s", s.largestStepMs, at);
  }
  Line(text, "  the rate it was given: %+.1f to %+.1f ppm", s.lowestRatePpm, s.highestRatePpm);
}

}  // namespace

// "40 s", "25 minutes", "6.0 hours", "3.5 days".
void FormatDuration(std::int64_t ms, char (&text)[32]) {
  const double seconds = static_cast<double>(ms) / 1000;
  if (seconds < 120) {
    std::snprintf(text, sizeof text, "%.0f s", seconds);
  } else if (seconds < 7200) {
    std::snprintf(text, sizeof text, "%.0f minutes", seconds / 60);
  } else if (seconds < 172800) {
    std::snprintf(text, sizeof text, "%.1f hours", seconds / 3600);
  } else {
    std::snprintf(text, sizeof text, "%.1f days", seconds / 86400);
  }
}

void FormatUtcMinute(std::int64_t utcMs, char (&text)[24]) {
  const std::int64_t minutes = (utcMs >= 0 ? utcMs : utcMs - 59999) / 60000;
  const std::int64_t days = (minutes >= 0 ? minutes : minutes - 1439) / 1440;
  const int minuteOfDay = static_cast<int>(minutes - days * 1440);
  // Civil date of a day count since 1970-01-01 (proleptic Gregorian).
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  char wide[64];  // room for any int, so that nothing is cut
  std::snprintf(wide, sizeof wide, "%04d-%02d-%02d %02d:%02dZ", year % 10000, month, day,
                minuteOfDay / 60, minuteOfDay % 60);
  std::memcpy(text, wide, sizeof text - 1);
  text[sizeof text - 1] = '\0';
}

void FormatSummary(const StatsTable& table, const StatsSummary& s, const char* path, bool oldRead,
                   SummaryText& text) {
  text.count = 0;
  Line(text, "Statistics of %.150s%s", path, oldRead ? " and the older file beside it" : "");
  char first[24];
  char last[24];
  char span[32];
  FormatUtcMinute(s.firstMs, first);
  FormatUtcMinute(s.lastMs, last);
  FormatDuration(s.lastMs - s.firstMs, span);
  if (s.settings == 0) {
    Line(text, "  settings: none; the clock was steered (SteerClock=1) from the start");
    SkippedLines(table, text);
    DriftLines(s, text);
    GapLines(s, text);
    IntervalLines(s, text);
    SteeringLines(table, text);
    return;
  }
  Line(text, "  settings: %d, from %s to %s (%s)", s.settings, first, last, span);
  SkippedLines(table, text);
  char largestAt[24];
  FormatUtcMinute(s.largestAtMs, largestAt);
  Line(text, "  correction: median %+lld ms, 95%% within %lld ms, largest %+lld ms (%s)",
       static_cast<long long>(s.correctionMedian), static_cast<long long>(s.correctionP95),
       static_cast<long long>(s.correctionLargest), largestAt);
  DriftLines(s, text);
  Line(text, "  Tockwise's own delay (line feed to clock set): median %d ms, 95%% within %d ms,",
       static_cast<int>(s.delayMedian), static_cast<int>(s.delayP95));
  Line(text, "  largest %d ms", static_cast<int>(s.delayMax));
  GapLines(s, text);
  IntervalLines(s, text);
  SteeringLines(table, text);
}
