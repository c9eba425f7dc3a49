// The words of an NTP query: a line per request as it ends, then the server,
// this PC's clock against it, or why there is no time.
#pragma once

#include <cstdint>

#include "checker/ntp/ntp_query.h"
#include "checker/ntp/ntp_summary.h"

void PrintNtpRound(int index, const NtpRound& round);

// Which server was asked, as the user named it: "gps-pc (192.168.1.10), port 123".
struct NtpServerName {
  const char* host;
  const char* address;  // empty when the name was not found
  std::uint16_t port;
};

void PrintNtpSummary(const NtpServerName& name, const NtpQuery& query, const NtpSummary& summary);

// "+412.3 ms": nanoseconds as signed milliseconds with one decimal.
void FormatMs(std::int64_t ns, char (&text)[32]);
