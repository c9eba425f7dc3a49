// The NTP message: a version 4 client request, and the server's answer read
// and judged. An answer is time only when it is a server's answer to this very
// request (mode 4, its origin timestamp the request's transmit timestamp)
// from a server that says it is synchronised.
#pragma once

#include <cstddef>
#include <cstdint>

#include "checker/ntp/ntp_time.h"

constexpr std::size_t kNtpPacketSize = 48;

// Leap indicator 0, version 4, mode 3 (client); only the transmit timestamp
// set, which the server gives back as the answer's origin timestamp.
void BuildNtpRequest(NtpTimestamp transmit, std::uint8_t (&packet)[kNtpPacketSize]);

struct NtpAnswer {
  int leap = 0;     // 0 no warning, 1 and 2 a leap second at the end of the day, 3 unsynchronised
  int version = 0;  // 1 to 7
  int mode = 0;     // 4: a server's answer
  int stratum = 0;  // 1 a primary source (GPS, radio), 2 to 15 a server fed by another
  std::uint8_t referenceId[4] = {};
  NtpTimestamp origin = 0;
  NtpTimestamp receive = 0;   // t2
  NtpTimestamp transmit = 0;  // t3
};

// In the order the answer is checked: the first that applies.
enum class NtpVerdict {
  kUsable,
  kShort,           // fewer than 48 bytes
  kNotServer,       // mode other than 4
  kWrongVersion,    // version other than 3 or 4
  kOriginMismatch,  // not the answer to this request
  kKissOfDeath,     // stratum 0 with a kiss code (RATE, DENY, RSTR, ...)
  kUnsynchronised,  // leap indicator 3
  kStratumZero,     // stratum 0 without a kiss code
  kStratumTooHigh,  // stratum 16 or more: unsynchronised
  kNoTime,          // its receive or transmit timestamp is 0
};

// What a refusal says about the server, which the exit code tells.
enum class NtpRefusalKind { kNone, kNotAnAnswer, kUnsynchronised };
NtpRefusalKind RefusalKindOf(NtpVerdict verdict);

// Reads the answer's fields (as far as there are bytes) and judges it against
// the transmit timestamp of the request it should answer.
NtpVerdict ReadNtpAnswer(const std::uint8_t* bytes, std::size_t size, NtpTimestamp sent,
                         NtpAnswer& answer);

// The reference id as a user reads it: four letters at stratum 0 and 1
// ("GPS", "LOCL", "RATE"), an IPv4 address above ("192.168.1.10"; for a
// server fed over IPv6 the first four bytes of a hash of its address).
void FormatReferenceId(const NtpAnswer& answer, char (&text)[16]);
