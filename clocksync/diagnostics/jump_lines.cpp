#include "clocksync/diagnostics/jump_lines.h"

#include <cstdio>

namespace {

double Seconds(std::int64_t units) {
  return static_cast<double>(units) / 1e7;
}

}  // namespace

void DescribeReceiverJump(std::int64_t stepUnits, DiagnosticLine& line) {
  std::snprintf(line, sizeof line,
                "the receiver's time jumped by %+.1f s: the clock is set at once, not after "
                "GPSTSyncInterval",
                Seconds(stepUnits));
}

void DescribePcClockMove(std::int64_t stepUnits, DiagnosticLine& line) {
  std::snprintf(line, sizeof line,
                "the PC clock moved by %+.1f s (after sleep, or set by hand or by another "
                "program): the clock is set at once, not after GPSTSyncInterval",
                Seconds(stepUnits));
}

void DescribeApartAfterGap(std::int64_t offUnits, std::uint32_t gapMs, DiagnosticLine& line) {
  std::snprintf(line, sizeof line,
                "the PC clock is %.1f s %s of the receiver after %u s without a GGA (the PC "
                "slept, or the receiver was off): the clock is set at once, not after "
                "GPSTSyncInterval",
                Seconds(offUnits < 0 ? -offUnits : offUnits), offUnits < 0 ? "behind" : "ahead",
                static_cast<unsigned>(gapMs / 1000));
}

void DescribeBackAndForth(std::int64_t stepUnits, DiagnosticLine& line) {
  std::snprintf(line, sizeof line,
                "the receiver's time jumps back and forth (by %+.1f s now, within a minute of "
                "the last jump): Tockwise follows it at most once a minute; check the receiver",
                Seconds(stepUnits));
}
