// The clock discipline over a simulated day: clocks of three drifts, read
// precisely and coarsely, a receiver with jitter behind a USB adapter, and
// the faults it must ride out. Each row prints the figures it reached.
#include "clocksync/discipline/clock_discipline.h"

#include <gtest/gtest.h>

#include "tests/clocksync/discipline/simulated_day.h"

namespace {

using test::DayCase;
using test::DayFigures;
using test::RunDay;

constexpr double kLockWithinS = 15 * 60;
constexpr double kMaxRatePpm = 500;
constexpr double kUnknownFrequencyPpm = 0.7;

DayCase Day(const char* name, double driftPpm, bool coarse) {
  DayCase day{};
  day.name = name;
  day.driftPpm = driftPpm;
  day.coarseReading = coarse;
  return day;
}

struct Row {
  DayCase day;
  double errorBoundMs;  // after lock, at every moment
  int steps;            // after the first setting
  int backwardSteps;
};

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const double drift : {-100.0, 30.0, 150.0}) {
    rows.push_back({Day("precise reading", drift, false), 5, 0, 0});
    rows.push_back({Day("coarse reading", drift, true), 10, 0, 0});
    DayCase loss = Day("fix lost for an hour", drift, false);
    loss.fixLossStartS = 30000;
    loss.fixLossS = 3600;
    rows.push_back({loss, 5, 0, 0});
    DayCase stall = Day("adapter stalls for ten minutes", drift, false);
    stall.stallStartS = 20000;
    stall.stallS = 600;
    rows.push_back({stall, 5, 0, 0});
  }
  DayCase woken = Day("clock 3 s ahead after a sleep", 30, false);
  woken.clockJumpAtS = 40000;
  woken.clockJumpS = 3;
  rows.push_back({woken, 5, 1, 1});
  DayCase byHand = Day("clock set 400 ms back by hand", 150, true);
  byHand.clockJumpAtS = 40000;
  byHand.clockJumpS = -0.4;
  rows.push_back({byHand, 10, 0, 0});
  return rows;
}

TEST(ClockDisciplineDayTest, HoldsTheClockRightAfterLock) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(testing::Message() << row.day.name << ", drift " << row.day.driftPpm << " ppm");
    const DayFigures f = RunDay(row.day);
    std::printf(
        "%-32s %6.0f ppm: lock %4.0f s, error after lock %5.2f ms (day %6.2f), "
        "rate %5.1f ppm, steps %d (%d back)\n",
        row.day.name, row.day.driftPpm, f.lockS, f.maxErrorAfterLockMs, f.maxErrorMs, f.maxRatePpm,
        f.steps, f.backwardSteps);
    EXPECT_GE(f.lockS, 0) << "never locked";
    EXPECT_LE(f.lockS, kLockWithinS);
    EXPECT_LE(f.maxErrorAfterLockMs, row.errorBoundMs);
    EXPECT_LE(f.maxRatePpm, kMaxRatePpm);
    EXPECT_EQ(f.steps, row.steps);
    EXPECT_EQ(f.backwardSteps, row.backwardSteps);
    if (row.day.fixLossS > 0) {
      // The learned frequency holds: the wander moves the clock, and the part
      // of a ppm the loop cannot tell through the receiver's jitter (holding
      // the last rate instead would be tens of ms off, no rate hundreds).
      const double unknownMs = kUnknownFrequencyPpm * 1e-3 * row.day.fixLossS;
      EXPECT_LE(f.maxErrorInFixLossMs, f.errorAtFixLossMs + f.wanderAllowanceMs + unknownMs)
          << "at loss " << f.errorAtFixLossMs << " ms, wander allows " << f.wanderAllowanceMs;
    }
  }
}

// The stepping mode on the same day, for comparison: the clock drifts between
// settings and each one jumps it, backwards where the clock runs fast.
TEST(ClockDisciplineDayTest, SteppingModeDriftsAndStepsBack) {
  struct Case {
    double driftPpm;
    double atLeastMs;  // drift times the interval, less the wander
    int backwardSteps;
  } const cases[] = {{-100, 300, 0}, {30, 90, 23}, {150, 500, 23}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "drift " << c.driftPpm << " ppm");
    DayCase day = Day("stepping", c.driftPpm, false);
    day.steering = false;
    const DayFigures f = RunDay(day);
    EXPECT_GE(f.maxErrorMs, c.atLeastMs);
    EXPECT_EQ(f.backwardSteps, c.backwardSteps);
  }
}

}  // namespace
