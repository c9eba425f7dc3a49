// The texts of the diagnostic lines: what is wrong, and what to do about it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clocksync/diagnostics/receiver_watch.h"

// The receiver link's conditions, the most basic first: a condition further
// down is looked at only while the ones above it are fine. How they rank
// when one follows another is condition_order.h's table, not these values.
enum class Condition {
  kLinkLost,     // a read failed; the port is not open again yet
  kOpenFailed,   // the port cannot be opened
  kSetupFailed,  // it opens, but a line-settings step fails
  kNoData,       // open, but nothing arrives
  kNoSentences,  // bytes, but no NMEA sentence with a right checksum
  kNoGga,        // sentences, but no GGA of a selected talker
  kNoFix,        // GGAs, but none with an accepted fix quality
  kNone,
};

struct Problem {
  Condition condition;
  std::uint32_t error;  // the Win32 error, for the first three
  const char* step;     // the line-settings step that failed
};

constexpr std::uint32_t kQuietLimitMs = 10000;  // no data, no sentence, no GGA
constexpr std::uint32_t kNoFixLimitMs = 60000;

constexpr std::size_t kDiagnosticLineSize = 320;
using DiagnosticLine = char[kDiagnosticLineSize];

void DescribeProblem(const Problem& problem, const ReceiverWatch& watch, DiagnosticLine& line);
void DescribeRecovery(const Problem& problem, DiagnosticLine& line);
void DescribeRefusal(std::uint32_t error, DiagnosticLine& line);
void DescribeSettingAgain(DiagnosticLine& line);
// The event of the first setting after a start or a problem; the correction
// is the new value minus the PC clock read just before.
void DescribeFirstSetting(std::int64_t correctionMs, DiagnosticLine& line);
// The same for a steered clock's first measurement: its error (positive:
// the PC clock was ahead).
void DescribeFirstSteering(double errorMs, DiagnosticLine& line);
void DescribeStatisticsUnwritable(const char* path, std::uint32_t error, DiagnosticLine& line);
