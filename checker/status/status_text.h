// The status as printed: the heading (before the files are read, whose
// settings may be warned about), what Tockwise does now, then the verdict.
#pragma once

#include "checker/status/status.h"

void PrintStatusHeading(std::int64_t nowMs);
void PrintStatus(const Status& status);

// "2026-12-14 10:00:20Z": a time to the second, UTC.
struct UtcText {
  char text[40];
};
UtcText ShowUtc(std::int64_t ms);
