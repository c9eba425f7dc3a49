#include "clocksync/steering_lines.h"

#include <cmath>
#include <cstdio>

void DescribeStep(const discipline::ClockDiscipline& loop, double stepS, bool afterGap,
                  SteeringLine& line) {
  const double limitS = loop.limits.stepLimitS;
  if (afterGap && std::fabs(stepS) <= limitS) {
    std::snprintf(line, sizeof line,
                  "Clock stepped by %+.0f ms: behind after a gap of %.0f s (the PC asleep, or "
                  "Tockwise held up)",
                  stepS * 1000, loop.gapS);
    return;
  }
  std::snprintf(line, sizeof line,
                "Clock stepped by %+.0f ms: beyond the steering limit of %.0f ms", stepS * 1000,
                limitS * 1000);
}

void DescribeStepRefused(const discipline::ClockDiscipline& loop, double stepS, std::uint32_t error,
                         SteeringLine& line) {
  std::snprintf(line, sizeof line,
                "Clock step by %+.0f ms refused (error %lu): the error is slewed away instead, at "
                "up to %.0f ppm",
                stepS * 1000, static_cast<unsigned long>(error), loop.limits.maxRatePpm);
}

void DescribeLateLines(const discipline::ClockDiscipline& loop, SteeringLine& line) {
  std::snprintf(line, sizeof line,
                "Clock steering: the receiver's lines come late (%d in a row, %.0f to %.0f ms); "
                "the learned rate is kept, and only lines on time count",
                loop.lateRun, loop.lateLeastS * 1000, loop.lateMostS * 1000);
}
