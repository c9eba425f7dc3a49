// Steering the clock between settings (SteerClock=1): from the first GGA,
// each accepted GGA measures the clock's error and the clock discipline
// turns the measurements into the clock's rate, so that the clock stays
// right and only moves forward. The first setting steps a clock that is
// behind; one ahead is slewed back. A step back happens only beyond the
// discipline's limit (500 ms), and is logged as such; so is a step forward
// after the PC slept. Off, none of this runs.
#pragma once

#include <cstdint>

#include "platform/clock.h"

// At every start, whatever SteerClock says: a rate that a dead run left in
// force is handed back (discipline/left_rate.h), and the log says so.
void HandBackRateLeftBehind();

// At start, after the configuration: with SteerClock=1, refuses (and says
// so) before Windows 8, for an increment no rate can be counted in, and
// while the Windows Time service sets the clock (it would steer too; a
// service that runs without setting it is named, and steering goes on).
void PrepareClockSteering();

// True once steering has started: the interval no longer counts, every GGA
// is a measurement.
bool ClockIsSteered();

// After the first setting: takes the clock's increment and starts steering
// ("Clock steering started"), or refuses when the rate cannot be recorded
// or set.
void StartClockSteering();

// One measurement: the GGA text seen at seenTick put the PC clock errorUnits
// (100 ns) ahead of its time plus GPSTimeOffsetMs, which is gpsValue. With
// Statistics=1 a row goes to the statistics file once a minute: the
// minute's mean error and the rate.
void SteerClockFromGga(std::uint32_t seenTick, std::int64_t errorUnits,
                       const platform::SystemTime& gpsValue, const char* text);

// Before the first setting, with SteerClock=1: a clock ahead of the GGA by
// less than the steering limit is not turned back. Starts steering from this
// measurement instead (so the clock is slewed back), and is true then; false
// when the clock is to be set (behind, beyond the limit, steering refused).
bool StartSteeringWithoutSetting(std::uint32_t seenTick, std::int64_t errorUnits,
                                 const platform::SystemTime& gpsValue, const char* text);

// After the first setting, once steering has started: a setting that turned
// the clock back beyond the steering limit is logged as a step.
void NoteFirstSetting(std::int64_t correctionUnits);

// Once a pass: without measurements for a few seconds the clock keeps the
// learned rate.
void KeepClockSteered();

// Once a pass: every minute while steered, or while the Windows Time service
// keeps steering from starting, looks at that service again. Steering is
// released at once when it begins to set the clock, and allowed again (the
// next GGA sets the clock and steering starts) once it no longer does.
void LookAgainAtTimeService();

// At the end: hands the clock's rate back to the system.
void ReleaseClockSteering();

// At an ending the console tells of (Ctrl+C, closing, shutting down), from
// the console's control handler's thread: hands the rate back for good and
// says why ("Clock steering released: Ctrl+C").
void ReleaseClockSteeringAtEnding(const char* why);
