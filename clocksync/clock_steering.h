// Steering the clock between settings (SteerClock=1): after the first
// setting, each accepted GGA measures the clock's error and the clock
// discipline turns the measurements into the clock's rate, so that the clock
// stays right and only moves forward. A step happens only beyond the
// discipline's limit (500 ms), and is logged as such. Off, none of this runs.
#pragma once

#include <cstdint>

#include "platform/clock.h"

// At start, after the configuration: with SteerClock=1, refuses (and says
// so) while the Windows Time service runs, since both would steer.
void PrepareClockSteering();

// True once steering has started: the interval no longer counts, every GGA
// is a measurement.
bool ClockIsSteered();

// After the first setting: takes the clock's increment and starts steering
// ("Clock steering started"), or refuses when the rate cannot be set.
void StartClockSteering();

// One measurement: the GGA text seen at seenTick put the PC clock errorUnits
// (100 ns) ahead of its time plus GPSTimeOffsetMs, which is gpsValue. With
// Statistics=1 a row goes to the statistics file once a minute: the
// minute's mean error and the rate.
void SteerClockFromGga(std::uint32_t seenTick, std::int64_t errorUnits,
                       const platform::SystemTime& gpsValue, const char* text);

// Once a pass: without measurements for a few seconds the clock keeps the
// learned rate.
void KeepClockSteered();

// At the end: hands the clock's rate back to the system.
void ReleaseClockSteering();
