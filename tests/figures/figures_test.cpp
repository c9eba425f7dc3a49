// A short simulated day against the truth: each row asserts what a user
// relies on, with bounds no sound program misses and a wrong one cannot meet
// (a correction read whole-ms off, a burst timed from an older gap, a PC
// clock taken as right while it is fast are each hundreds of ms or ppm out).
// bench/run prints the same table for a full day.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "checker/search/offset_choice.h"
#include "tests/figures/figure_cases.h"

namespace {

using figures::CheckCases;
using figures::DayCases;

constexpr double kShortDayHours = 3;
constexpr double kLeastDriftBoundPpm = 0.5;
constexpr double kTickMs = 15.625;
constexpr double kRouteHours = 0.25;

TEST(SimulatedDay, ReportedDriftAndIntervalsAgainstTheTruth) {
  for (const figures::DayCase& day : DayCases()) {
    const figures::DayRow row = figures::MeasureDay(day, kShortDayHours);
    SCOPED_TRACE(figures::DayLine(row));
    ASSERT_TRUE(row.report.driftKnown) << row.report.text;
    const double error = std::fabs(row.report.driftPpm - row.trueDriftPpm);
    EXPECT_LE(error, std::max(3 * row.report.uncertaintyPpm, kLeastDriftBoundPpm))
        << row.report.text;
    EXPECT_LE(error, row.report.uncertaintyPpm) << "the truth outside the stated uncertainty";
    for (int i = 0; i < 3; ++i) {
      if (row.report.intervalMin[i] < 0) continue;
      EXPECT_LE(row.worstErrorMs[i], figures::kLimitsMs[i])
          << "GPSTSyncInterval=" << row.report.intervalMin[i] << " for " << figures::kLimitsMs[i]
          << " ms";
    }
  }
}

// The PC clock taken as right puts its own error into the figure: within a
// tick of the true delay plus that error, and a word where it puts the
// burst's start later than receivers usually take. The burst's figure (the
// clock off, or --offline) is never above the true delay and below it by at
// most the burst's start.
// A steered clock is held right, so its corrections show no drift; the rate
// the steering gave does. Restarts in between, a start ahead (steered
// minutes only), a step by hand and the tick's reading change nothing of it.
TEST(SimulatedDay, SteeredDriftAndIntervalsAgainstTheTruth) {
  for (const figures::SteeredCase& day : figures::SteeredCases()) {
    const figures::SteeredDayRow row = figures::MeasureSteeredDay(day, kShortDayHours);
    std::printf("%s\n", figures::SteeredLine(row).c_str());
    SCOPED_TRACE(figures::SteeredLine(row));
    const std::string& text = row.report.text;
    ASSERT_TRUE(row.report.driftKnown) << text;
    const double error = std::fabs(row.report.driftPpm - row.trueDriftPpm);
    EXPECT_LE(error, std::max(3 * row.report.uncertaintyPpm, kLeastDriftBoundPpm)) << text;
    EXPECT_LE(error, row.report.uncertaintyPpm) << "the truth outside the stated uncertainty";
    // Started ahead, the clock was slewed from the start: no setting at all.
    EXPECT_EQ(text.find("  settings: none;") != std::string::npos, day.startOffMs > 0) << text;
    // The clock was kept throughout: restarts and steered minutes are no gaps.
    EXPECT_NE(text.find("  gaps where nothing was set: none"), std::string::npos) << text;
    for (int i = 0; i < 3; ++i) {
      if (row.report.intervalMin[i] < 0) continue;
      EXPECT_LE(row.worstErrorMs[i], figures::kLimitsMs[i])
          << "GPSTSyncInterval=" << row.report.intervalMin[i] << " for " << figures::kLimitsMs[i]
          << " ms";
    }
    // The step shows as itself, not as the minute's error after it.
    const std::string step = "  stepped beyond the steering limit: 1 time, the largest ";
    const std::size_t at = text.find(step);
    EXPECT_EQ(at != std::string::npos, day.jumpMs != 0) << text;
    if (at != std::string::npos) {
      EXPECT_NEAR(std::atof(text.c_str() + at + step.size()), -day.jumpMs, 20) << text;
    }
  }
}

// With --ntp the PC clock's offset against a server that keeps the true time
// is taken out of the delay: the offset written is within 10 ms of the true
// delay however far off the PC clock is (a clock read in 15.6 ms steps adds a
// step: its offset and each line feed are read that coarsely).
TEST(SimulatedDay, OffsetByAServerAgainstTheTrueDelay) {
  for (const figures::ServerCheckCase& check : figures::ServerCheckCases()) {
    const figures::CheckRow row = figures::MeasureServerCheck(check);
    SCOPED_TRACE(figures::ServerCheckLine(row));
    const std::string& text = row.run.text;
    ASSERT_TRUE(row.run.offsetGiven) << text;
    const double bound = 10 + (check.clock->model.preciseReading ? 0 : kTickMs);
    EXPECT_LE(std::fabs(figures::OffsetInDayIni() - row.trueDelayMs), bound) << text;
    EXPECT_NE(text.find("GPSTimeOffsetMs by the NTP server's clock"), std::string::npos) << text;
  }
}

TEST(SimulatedDay, SuggestedOffsetAgainstTheTrueDelay) {
  for (const figures::CheckCase& check : CheckCases()) {
    const figures::CheckRow row = figures::MeasureCheck(check);
    SCOPED_TRACE(figures::CheckLine(row));
    const std::string& text = row.run.text;
    const bool clockOff = std::abs(check.pcClockMs) >= 1000;
    if (check.noneFromBurst && (check.offline || clockOff)) {
      EXPECT_FALSE(row.run.offsetGiven) << text;
      continue;
    }
    ASSERT_TRUE(row.run.offsetGiven) << text;
    if (!check.offline && !clockOff) {
      EXPECT_LE(std::fabs(row.run.offsetMs - (row.trueDelayMs + check.pcClockMs)), 10) << text;
      const bool late = !check.noneFromBurst &&
                        check.receiver->burstStartMs + check.pcClockMs > kUsualBurstStartMs;
      EXPECT_EQ(text.find("or the PC clock is that much fast") != std::string::npos, late) << text;
      continue;
    }
    EXPECT_EQ(text.find("GPSTimeOffsetMs from the burst (--offline)") != std::string::npos,
              check.offline)
        << text;
    EXPECT_LE(row.run.offsetMs, row.trueDelayMs + kTickMs) << "above the true delay\n" << text;
    EXPECT_GE(row.run.offsetMs,
              row.trueDelayMs - figures::LatestBurstStartMs(*check.receiver) - kTickMs)
        << text;
  }
}

// "Start here" for an offline PC whose clock was set by hand anywhere within a
// second of the truth: TockwiseCheck --offline --write, then Tockwise with the
// file it wrote sets the clock behind the truth by no more than the burst's
// start, never ahead (a PC clock's figure taken while it was fast would set it
// ahead by as much, hundreds of ms).
TEST(SimulatedDay, OfflineRouteSetsTheClockNeverAhead) {
  for (const figures::OfflineCase& route : figures::OfflineCases()) {
    const figures::OfflineRow row = figures::MeasureOfflineRoute(route, kRouteHours);
    SCOPED_TRACE(figures::OfflineLine(row));
    ASSERT_GE(row.offsetMs, 0) << "no GPSTimeOffsetMs written";
    ASSERT_GE(row.run.settings, 2);
    EXPECT_LE(row.run.setErrorMaxMs, kTickMs) << "ahead of the truth";
    EXPECT_GE(row.run.setErrorMinMs, -figures::LatestBurstStartMs(*route.receiver) - kTickMs)
        << "behind by more than the burst's start";
  }
}

}  // namespace
