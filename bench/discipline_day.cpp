// The clock discipline over a simulated day, beside the stepping mode on the
// same day: prints a Markdown table of the true clock error the two leave.
//   discipline_day
#include <cstdio>
#include <initializer_list>

#include "tests/clocksync/discipline/simulated_day.h"

namespace {

void PrintRow(const char* mode, const test::DayCase& day) {
  const test::DayFigures f = test::RunDay(day);
  char lock[32] = "-";
  char afterLock[32] = "-";
  char start[32] = "-";
  if (day.steering) {
    std::snprintf(lock, sizeof lock, "%.0f s", f.lockS);
    std::snprintf(afterLock, sizeof afterLock, "%.2f ms", f.maxErrorAfterLockMs);
    std::snprintf(start, sizeof start, "%+.0f ms", f.startStepS * 1000);
    if (f.startStepS == 0) std::snprintf(start, sizeof start, "slewed");
  }
  char special[64] = "-";
  if (day.fixLossS > 0) {
    std::snprintf(special, sizeof special, "fix lost: %.2f to %.2f ms (wander %.2f)",
                  f.errorAtFixLossMs, f.maxErrorInFixLossMs, f.wanderAllowanceMs);
  } else if (day.sleepS > 0) {
    char relock[32] = "kept its lock";
    if (f.relockAfterResumeS >= 0) {
      std::snprintf(relock, sizeof relock, "locked after %.0f s", f.relockAfterResumeS);
    }
    std::snprintf(special, sizeof special, "resumed: %.2f ms at most, %s", f.maxErrorAfterResumeMs,
                  relock);
  }
  std::printf(
      "| %s | %+.0f ppm | %s | %s | %s | %s | %s | %.2f ms | %.1f ppm | %d (%d back) | %s |\n",
      mode, day.driftPpm, day.coarseReading ? "coarse" : "precise", day.name, start, lock,
      afterLock, f.maxErrorMs, f.maxRatePpm, f.steps, f.backwardSteps, special);
}

test::DayCase Plain(const char* name, double driftPpm, bool coarse) {
  test::DayCase day{};
  day.name = name;
  day.driftPpm = driftPpm;
  day.coarseReading = coarse;
  return day;
}

}  // namespace

int main() {
  std::printf(
      "| Mode | Drift | Reading | Day | Start | Lock | Error after lock | Error over the day | "
      "Largest rate | Steps after the start | Fix lost for an hour, or the resume |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const double drift : {-100.0, 30.0, 150.0}) {
    for (const bool coarse : {false, true}) {
      test::DayCase day = Plain("plain", drift, coarse);
      day.steering = false;
      PrintRow("stepping, hourly", day);
      day.steering = true;
      PrintRow("steering", day);
    }
    test::DayCase loss = Plain("fix lost 30000 s to 33600 s", drift, false);
    loss.fixLossStartS = 30000;
    loss.fixLossS = 3600;
    PrintRow("steering", loss);
    test::DayCase stall = Plain("adapter stalls for 600 s", drift, false);
    stall.stallStartS = 20000;
    stall.stallS = 600;
    PrintRow("steering", stall);
  }
  for (const double drift : {-300.0, 300.0}) {
    for (const bool coarse : {false, true}) PrintRow("steering", Plain("plain", drift, coarse));
    test::DayCase vm = Plain("interrupts at a fixed phase (a virtual machine)", drift, true);
    vm.fixedTickPhase = true;
    PrintRow("steering", vm);
  }
  for (const double drift : {-100.0, 150.0}) {
    test::DayCase late = Plain("lines 100 to 900 ms late for 2 hours", drift, false);
    late.stallStartS = 20000;
    late.stallS = 7200;
    PrintRow("steering", late);
  }
  test::DayCase loose = Plain("lines 265 to 335 ms late for 2 hours", 30, false);
  loose.stallStartS = 20000;
  loose.stallS = 7200;
  loose.stallLeastS = 0.265;
  loose.stallMostS = 0.335;
  PrintRow("steering", loose);
  test::DayCase refused = Plain("clock put 3 s ahead, the step refused", 30, false);
  refused.clockJumpAtS = 40000;
  refused.clockJumpS = 3;
  refused.refusesSteps = true;
  PrintRow("steering", refused);
  for (const double after : {0.0, 0.3, -0.3}) {
    test::DayCase sleep = Plain("", 30, false);
    sleep.sleepAtS = 30000;
    sleep.sleepS = 8 * 3600;
    sleep.holdBeforeSleepS = 60;
    sleep.fixAfterResumeS = 120;
    sleep.errorAfterSleepS = after;
    char name[96];
    std::snprintf(name, sizeof name,
                  "asleep 8 hours, no fix 1 min before to 2 min after, resumed %+.0f ms off",
                  after * 1000);
    sleep.name = name;
    PrintRow("steering", sleep);
  }
  for (const double ahead : {0.3, 2.0}) {
    test::DayCase start = Plain("", 30, false);
    char name[48];
    std::snprintf(name, sizeof name, "started %.0f ms ahead", ahead * 1000);
    start.name = name;
    start.startErrorS = ahead;
    PrintRow("steering", start);
  }
  return 0;
}
