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
  if (day.steering) {
    std::snprintf(lock, sizeof lock, "%.0f s", f.lockS);
    std::snprintf(afterLock, sizeof afterLock, "%.2f ms", f.maxErrorAfterLockMs);
  }
  char loss[48] = "-";
  if (day.fixLossS > 0) {
    std::snprintf(loss, sizeof loss, "%.2f to %.2f ms (wander %.2f)", f.errorAtFixLossMs,
                  f.maxErrorInFixLossMs, f.wanderAllowanceMs);
  }
  std::printf("| %s | %+.0f ppm | %s | %s | %s | %s | %.2f ms | %.1f ppm | %d (%d back) | %s |\n",
              mode, day.driftPpm, day.coarseReading ? "coarse" : "precise", day.name, lock,
              afterLock, f.maxErrorMs, f.maxRatePpm, f.steps, f.backwardSteps, loss);
}

}  // namespace

int main() {
  std::printf(
      "| Mode | Drift | Reading | Day | Lock | Error after lock | Error over the day | "
      "Largest rate | Steps | Fix lost for an hour |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  for (const double drift : {-100.0, 30.0, 150.0}) {
    for (const bool coarse : {false, true}) {
      test::DayCase day{};
      day.name = "plain";
      day.driftPpm = drift;
      day.coarseReading = coarse;
      day.steering = false;
      PrintRow("stepping, hourly", day);
      day.steering = true;
      PrintRow("steering", day);
    }
    test::DayCase loss{};
    loss.name = "fix lost 30000 s to 33600 s";
    loss.driftPpm = drift;
    loss.fixLossStartS = 30000;
    loss.fixLossS = 3600;
    PrintRow("steering", loss);
    test::DayCase stall{};
    stall.name = "adapter stalls for 600 s";
    stall.driftPpm = drift;
    stall.stallStartS = 20000;
    stall.stallS = 600;
    PrintRow("steering", stall);
  }
  return 0;
}
