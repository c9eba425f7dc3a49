// The simulated day's table, a full day a row, for bench/run: each reported
// figure beside the true one. Not a test: tests/figures/figures_test.cpp
// asserts the same rows over a short day.
//   figures_table [HOURS]   (default 24)
#include <cstdio>
#include <cstdlib>

#include "tests/figures/figure_cases.h"

int main(int argc, char** argv) {
  const double hours = argc > 1 ? std::atof(argv[1]) : 24;
  std::printf("Tockwise with Statistics=1 for %.0f hours, then TockwiseCheck --report; each\n",
              hours);
  std::printf("suggested interval then run for %.0f hours more (worst true error in brackets).\n\n",
              hours);
  std::printf(
      "| receiver | PC clock | interval | settings read | drift reported (ppm) | true mean "
      "drift | GPSTSyncInterval for 10, 100, 500 ms (worst error, ms) |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const figures::DayCase& day : figures::DayCases()) {
    std::printf("%s\n", figures::DayLine(figures::MeasureDay(day, hours)).c_str());
    std::fflush(stdout);
  }
  std::printf("\nThe same with SteerClock=1, then the report; each suggested interval then run\n");
  std::printf("for %.0f hours more, stepping (worst true error in brackets).\n\n", hours);
  std::printf(
      "| receiver | PC clock | day | drift reported (ppm) | true mean drift | GPSTSyncInterval "
      "for 10, 100, 500 ms (worst error, ms) |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const figures::SteeredCase& day : figures::SteeredCases()) {
    std::printf("%s\n", figures::SteeredLine(figures::MeasureSteeredDay(day, hours)).c_str());
    std::fflush(stdout);
  }
  std::printf("\nTockwiseCheck on the same receivers, the PC clock right or off:\n\n");
  std::printf(
      "| receiver | PC clock off by | options | GPSTimeOffsetMs suggested | true delay (ms) |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const figures::CheckCase& check : figures::CheckCases()) {
    std::printf("%s\n", figures::CheckLine(figures::MeasureCheck(check)).c_str());
  }
  std::printf("\nTockwise --ntp --write against a server keeping the true time, the PC clock\n");
  std::printf("off:\n\n");
  std::printf(
      "| receiver | PC clock | PC clock off by | GPSTimeOffsetMs written | true delay (ms) |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const figures::ServerCheckCase& check : figures::ServerCheckCases()) {
    std::printf("%s\n", figures::ServerCheckLine(figures::MeasureServerCheck(check)).c_str());
  }
  std::printf("\nAn offline PC's clock set by hand, then TockwiseCheck --offline --write and\n");
  std::printf("Tockwise for an hour (a setting a minute):\n\n");
  std::printf(
      "| receiver | PC clock off by | GPSTimeOffsetMs written | true delay (ms) | PC clock "
      "minus the truth after each setting (ms) |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const figures::OfflineCase& route : figures::OfflineCases()) {
    std::printf("%s\n", figures::OfflineLine(figures::MeasureOfflineRoute(route, 1)).c_str());
  }
  return 0;
}
