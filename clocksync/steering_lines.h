// The steering's lines about its steps and about late lines, worded once for
// the log and the console.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clocksync/discipline/clock_discipline.h"

constexpr std::size_t kSteeringLineSize = 192;
using SteeringLine = char[kSteeringLineSize];

// A step made: beyond the steering limit, or forward after a gap (the PC
// slept) by less than the limit.
void DescribeStep(const discipline::ClockDiscipline& loop, double stepS, bool afterGap,
                  SteeringLine& line);

// A step the clock refused: the error is slewed away instead.
void DescribeStepRefused(const discipline::ClockDiscipline& loop, double stepS, std::uint32_t error,
                         SteeringLine& line);

// The receiver's lines have come late for a while (named once).
void DescribeLateLines(const discipline::ClockDiscipline& loop, SteeringLine& line);
