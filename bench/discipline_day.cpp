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

using test::PlainDay;

}  // namespace

int main() {
  std::printf(
      "| Mode | Drift | Reading | Day | Start | Lock | Error after lock | Error over the day | "
      "Largest rate | Steps after the start | Fix lost for an hour, or the resume |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const double drift : {-100.0, 30.0, 150.0}) {
    for (const bool coarse : {false, true}) {
      test::DayCase day = PlainDay("plain", drift, coarse);
      day.steering = false;
      PrintRow("stepping, hourly", day);
      day.steering = true;
      PrintRow("steering", day);
    }
    test::DayCase loss = PlainDay("fix lost 30000 s to 33600 s", drift, false);
    loss.fixLossStartS = 30000;
    loss.fixLossS = 3600;
    PrintRow("steering", loss);
    test::DayCase stall = PlainDay("adapter stalls for 600 s", drift, false);
    stall.stallStartS = 20000;
    stall.stallS = 600;
    PrintRow("steering", stall);
  }
  for (const double drift : {-300.0, 300.0}) {
    for (const bool coarse : {false, true}) PrintRow("steering", PlainDay("plain", drift, coarse));
    test::DayCase vm = PlainDay("interrupts at a fixed phase (a virtual machine)", drift, true);
    vm.fixedTickPhase = true;
    PrintRow("steering", vm);
  }
  for (const double drift : {-100.0, 150.0}) {
    PrintRow("steering", test::LateDay("lines 100 to 900 ms late for 2 hours", drift, 0.1, 0.9));
  }
  PrintRow("steering", test::LateDay("lines 265 to 335 ms late for 2 hours", 30, 0.265, 0.335));
  test::DayCase refused = test::JumpDay("clock put 3 s ahead, the step refused", 30, false, 3);
  refused.refusesSteps = true;
  PrintRow("steering", refused);
  PrintRow("steering", test::SleepDay("asleep 8 hours, resumed right", 0));
  PrintRow("steering", test::SleepDay("asleep 8 hours, resumed 300 ms ahead", 0.3));
  PrintRow("steering", test::SleepDay("asleep 8 hours, resumed 300 ms behind", -0.3));
  PrintRow("steering", test::StartDay("started 300 ms ahead", 0.3));
  PrintRow("steering", test::StartDay("started 2 s ahead", 2));
  return 0;
}
