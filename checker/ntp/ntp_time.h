// NTP timestamps and the four-timestamp arithmetic. A timestamp holds the
// seconds since 1900-01-01 UTC in its high 32 bits and the fraction of a
// second in its low 32. The seconds wrap every 2^32 s (first on 2036-02-07
// 06:28:16 UTC), so a timestamp names a time only near another known one:
// differences are taken modulo 2^64 and read as signed, which is right across
// the wrap as long as the two times are within 68 years of each other.
#pragma once

#include <cstdint>

using NtpTimestamp = std::uint64_t;

// A FILETIME's count (100-ns units since 1601-01-01 UTC) as an NTP timestamp
// of its era.
NtpTimestamp NtpFromFileTimeUnits(std::uint64_t units);

// The time the timestamp names nearest to nearUnits (100-ns units since
// 1601), in the same units.
std::uint64_t FileTimeUnitsFromNtp(NtpTimestamp stamp, std::uint64_t nearUnits);

// later - earlier in nanoseconds; the two within 68 years of each other.
std::int64_t NtpDifferenceNs(NtpTimestamp later, NtpTimestamp earlier);

// One exchange: sent by this PC at t1 (its clock), received by the server at
// t2 and answered at t3 (the server's clock), the answer received here at t4.
struct NtpExchange {
  NtpTimestamp t1 = 0;
  NtpTimestamp t2 = 0;
  NtpTimestamp t3 = 0;
  NtpTimestamp t4 = 0;
};

struct NtpSample {
  std::int64_t offsetNs = 0;     // the server's clock minus this PC's: positive, the PC is behind
  std::int64_t roundTripNs = 0;  // time on the network, the server's own time taken off
};

// offset = ((t2 - t1) + (t3 - t4)) / 2, round trip = (t4 - t1) - (t3 - t2).
// The offset is right to within half the round trip, whichever way the
// network's delay is split.
NtpSample SampleOf(const NtpExchange& exchange);
