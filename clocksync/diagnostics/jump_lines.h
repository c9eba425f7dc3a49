// The texts of the lines about a receiver or a PC clock that jumped
// (clocksync/clock_jump.h); the step in FILETIME units (100 ns), positive
// when the time moved later.
#pragma once

#include <cstdint>

#include "clocksync/diagnostics/diagnostic_lines.h"

// Why the clock is set at once, before its setting line.
void DescribeReceiverJump(std::int64_t stepUnits, DiagnosticLine& line);
void DescribePcClockMove(std::int64_t stepUnits, DiagnosticLine& line);
// After gapMs without a GGA, the PC clock is this far off (positive: ahead).
void DescribeApartAfterGap(std::int64_t offUnits, std::uint32_t gapMs, DiagnosticLine& line);
// A receiver's jump held back, within a minute of the last one followed.
void DescribeBackAndForth(std::int64_t stepUnits, DiagnosticLine& line);
