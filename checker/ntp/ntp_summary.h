// What a query comes to: the offset of this PC's clock against the server
// (median and spread of the usable answers), the round trip, and otherwise
// why there is no offset, which the exit code tells.
#pragma once

#include <cstddef>
#include <cstdint>

#include "checker/ntp/ntp_query.h"

// Exit codes of TockwiseCheck for a server that gave no time.
constexpr int kExitNtpUnreachable = 5;
constexpr int kExitNtpUnsynchronised = 6;
constexpr int kExitNtpNotAnswers = 7;

enum class NtpOutcome {
  kMeasured,
  kUnknownHost,     // the name was not found
  kNoSocket,        // this PC could not make a socket
  kUnsynchronised,  // the server said so (leap indicator 3, stratum 0 or 16, a kiss-of-death)
  kNotAnswers,      // only datagrams that answered no request
  kRefused,         // the server's PC said that nothing listens at the port
  kNoAnswer,
};

struct NtpSummary {
  NtpOutcome outcome = NtpOutcome::kNoAnswer;
  int usable = 0;
  std::int64_t offsetNs = 0;  // median; of an even count, the mean of the middle two
  std::int64_t minOffsetNs = 0;
  std::int64_t maxOffsetNs = 0;
  std::int64_t roundTripNs = 0;  // median
  std::int64_t maxRoundTripNs = 0;
  NtpAnswer server;                          // the last usable answer
  NtpVerdict refusal = NtpVerdict::kUsable;  // what decided a refusal
  NtpAnswer refused;                         // the answer or datagram refused
  std::size_t straySize = 0;
};

// The outcome is the first of: the look-up failed; an answer said the server
// is unsynchronised (then no answer of it counts); usable answers; datagrams
// that answered no request; the port refused; nothing came.
NtpSummary SummariseNtp(const NtpQuery& query);

int ExitCodeOf(NtpOutcome outcome);
