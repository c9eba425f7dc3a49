// The clock discipline over a simulated day: clocks of several drifts, read
// precisely and coarsely, a receiver with jitter behind a USB adapter, and
// the faults it must ride out. Each row prints the figures it reached.
#include "clocksync/discipline/clock_discipline.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/clocksync/discipline/simulated_day.h"

namespace {

using test::DayCase;
using test::DayFigures;
using test::RunDay;

constexpr double kLockWithinS = 15 * 60;
constexpr double kMaxRatePpm = 500;
constexpr double kUnknownFrequencyPpm = 0.7;

using test::JumpDay;
using test::LateDay;
using test::PlainDay;
using test::SleepDay;
using test::StartDay;

struct Row {
  DayCase day;
  double errorBoundMs;  // after lock, at every moment
  int steps;            // after the start
  int backwardSteps;
  int startStep = 0;  // at the start: +1 forward, -1 back, 0 slewed (or a step of jitter)
  int lateNamed = 0;  // times the late lines are named
};

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const double drift : {-100.0, 30.0, 150.0}) {
    rows.push_back({PlainDay("precise reading", drift, false), 5, 0, 0});
    rows.push_back({PlainDay("coarse reading", drift, true), 10, 0, 0});
    DayCase loss = PlainDay("fix lost for an hour", drift, false);
    loss.fixLossStartS = 30000;
    loss.fixLossS = 3600;
    rows.push_back({loss, 5, 0, 0});
    DayCase stall = PlainDay("adapter stalls for ten minutes", drift, false);
    stall.stallStartS = 20000;
    stall.stallS = 600;
    rows.push_back({stall, 5, 0, 0, 0, 1});
  }
  // Near the bound the phase term has 200 ppm of room on one side; a
  // virtual machine's interrupts keep one phase against the receiver's
  // second, so the coarse reading's lag does not average out.
  for (const double drift : {-300.0, 300.0}) {
    rows.push_back({PlainDay("precise reading", drift, false), 5, 0, 0});
    rows.push_back({PlainDay("coarse reading", drift, true), 10, 0, 0});
    DayCase vm = PlainDay("coarse reading at a fixed phase", drift, true);
    vm.fixedTickPhase = true;
    rows.push_back({vm, 10, 0, 0});
  }
  for (const double drift : {-100.0, 150.0}) {
    rows.push_back(
        {LateDay("lines 100 to 900 ms late for two hours", drift, 0.1, 0.9), 5, 0, 0, 0, 1});
  }
  // Late by amounts that agree loosely, most within the gate of the one
  // before, never thirty within the gate of each other: a Bluetooth link.
  rows.push_back(
      {LateDay("lines 265 to 335 ms late for two hours", 30, 0.265, 0.335), 5, 0, 0, 0, 1});
  const DayCase ahead = JumpDay("clock 3 s ahead, put so by hand", 30, false, 3);
  rows.push_back({ahead, 5, 1, 1});
  // Steps refused (Wine refuses any change of more than 0.5 s): asked for
  // once, then slewed away at the bound.
  DayCase refused = JumpDay("clock 3 s ahead, the step refused", 30, false, 3);
  refused.refusesSteps = true;
  rows.push_back({refused, 5, 0, 0});
  rows.push_back({JumpDay("clock set 400 ms back by hand", 150, true, -0.4), 10, 0, 0});
  for (const double off : {1.0, -1.0}) {
    DayCase glitch =
        PlainDay(off > 0 ? "one GGA a second late" : "one GGA a second early", -100, false);
    glitch.glitchAtS = 40000;
    glitch.glitchS = off;
    rows.push_back({glitch, 5, 0, 0});
  }
  rows.push_back({SleepDay("asleep 8 hours, resumed right", 0), 5, 0, 0});
  rows.push_back({SleepDay("asleep 8 hours, resumed 300 ms ahead", 0.3), 5, 0, 0});
  rows.push_back({SleepDay("asleep 8 hours, resumed 300 ms behind", -0.3), 5, 1, 0});
  rows.push_back({StartDay("started 300 ms ahead", 0.3), 5, 0, 0, 0});
  rows.push_back({StartDay("started 2 s ahead", 2), 5, 0, 0, -1});
  rows.push_back({StartDay("started 300 ms behind", -0.3), 5, 0, 0, 1});
  return rows;
}

// The slewing at the bound a clock ahead needs, on top of the lock time.
double SlewingS(double aheadS, double driftPpm) {
  return std::max(aheadS, 0.0) / ((kMaxRatePpm - std::fabs(driftPpm)) * 1e-6);
}

void ExpectStart(const Row& row, const DayFigures& f) {
  if (row.startStep == 0) {
    // A clock ahead is never stepped back at the start; one right may be
    // stepped forward by the receiver's jitter.
    EXPECT_GE(f.startStepS, 0);
    EXPECT_LE(f.startStepS, 0.03);
  } else {
    EXPECT_GT(f.startStepS * row.startStep, 0.1) << "stepped by " << f.startStepS << " s";
  }
}

// After a resume the clock is as after a start: never further off than
// Windows left it (no phase invented across the sleep), stepped forward
// when behind, and locked again within the lock time plus the slewing.
void ExpectResume(const Row& row, const DayFigures& f) {
  const DayCase& day = row.day;
  EXPECT_LE(f.maxErrorAfterResumeMs, std::max(day.errorAfterSleepS, 0.0) * 1000 + 5);
  if (f.relockAfterResumeS >= 0) {
    EXPECT_LE(f.relockAfterResumeS,
              day.fixAfterResumeS + kLockWithinS + SlewingS(day.errorAfterSleepS, day.driftPpm));
  }
}

TEST(ClockDisciplineDayTest, HoldsTheClockRightAfterLock) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(testing::Message() << row.day.name << ", drift " << row.day.driftPpm << " ppm");
    const DayFigures f = RunDay(row.day);
    std::printf(
        "%-40s %6.0f ppm: start %+5.0f ms, lock %4.0f s, error after lock %5.2f ms "
        "(day %7.2f), rate %5.1f ppm, steps %d (%d back)\n",
        row.day.name, row.day.driftPpm, f.startStepS * 1000, f.lockS, f.maxErrorAfterLockMs,
        f.maxErrorMs, f.maxRatePpm, f.steps, f.backwardSteps);
    EXPECT_GE(f.lockS, 0) << "never locked";
    EXPECT_LE(f.lockS, kLockWithinS + SlewingS(row.day.startErrorS, row.day.driftPpm));
    EXPECT_LE(f.maxErrorAfterLockMs, row.errorBoundMs);
    EXPECT_LE(f.errorAtEndMs, row.errorBoundMs);
    EXPECT_LE(f.maxRatePpm, kMaxRatePpm);
    EXPECT_EQ(f.steps, row.steps);
    EXPECT_EQ(f.backwardSteps, row.backwardSteps);
    EXPECT_EQ(f.lateLinesNamed, row.lateNamed);
    EXPECT_EQ(f.stepsRefused, row.day.refusesSteps ? 1 : 0);
    ExpectStart(row, f);
    if (row.day.sleepS > 0) ExpectResume(row, f);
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
    DayCase day = PlainDay("stepping", c.driftPpm, false);
    day.steering = false;
    const DayFigures f = RunDay(day);
    EXPECT_GE(f.maxErrorMs, c.atLeastMs);
    EXPECT_EQ(f.backwardSteps, c.backwardSteps);
  }
}

}  // namespace
