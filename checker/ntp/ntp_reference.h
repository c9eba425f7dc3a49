// This PC's clock against an NTP server while the receiver is measured
// (TockwiseCheck --ntp HOST with --port, --write, ...): asked before the
// listen, its offset is taken out of every GGA's delay, so that the delay is
// by the server's clock and this PC's clock need not be right; asked again
// after it, to be sure the clock kept that offset meanwhile.
#pragma once

#include <cstdint>

struct ClockReference {
  bool known = false;
  std::int64_t offsetNs = 0;  // the server's clock minus this PC's
  std::int64_t boundNs = 0;   // half the largest round trip: the offset is right to within it
};

// The PC clock may drift and each answer scatter within its bound; more than
// this apart, something set the clock while the receiver was measured.
constexpr std::int64_t kClockKeptNs = 20000000;

// Prints a paragraph; 0 with the reference known, or the exit code of the
// server's failure (kExitNtp...), with its words printed.
int MeasureClockReference(const char* host, std::uint16_t port, ClockReference& reference);

// 0 when the PC clock still has the reference's offset (within kClockKeptNs
// and both bounds); otherwise the words and kExitNtpUnreachable, or the
// server's failure.
int ConfirmClockReference(const char* host, std::uint16_t port, const ClockReference& reference);
