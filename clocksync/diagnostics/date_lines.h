// The texts of the diagnostic lines about the receiver's date.
#pragma once

#include <cstdint>

#include "clocksync/diagnostics/diagnostic_lines.h"
#include "clocksync/link/nmea_date.h"

// The PC's date and the receiver's differ by days (positive: the PC is
// behind); setDate says whether Tockwise takes the receiver's (GPSSetDate).
void DescribeDateApart(std::int64_t pcDay, std::int64_t receiverDay, const char* source,
                       std::int64_t days, bool setDate, DiagnosticLine& line);
// The receiver's date was before the build and was moved forward.
void DescribeDateMoved(const NmeaDate& sent, std::int64_t movedDay, int rollovers,
                       std::int64_t buildDay, DiagnosticLine& line);
// The receiver's date is too far after the build to be used.
void DescribeDateRefused(const NmeaDate& sent, std::int64_t buildDay, DiagnosticLine& line);
