#include "checker/ntp/ntp_reference.h"

#include <cstdlib>

#include "checker/console/print.h"
#include "checker/ntp/ntp_query.h"
#include "checker/ntp/ntp_report.h"
#include "checker/ntp/ntp_summary.h"

namespace {

NtpQuery query;  // a few hundred bytes a round; not on the stack

// Asks the server quietly; the summary, its failure printed.
NtpSummary Ask(const char* host, std::uint16_t port) {
  QueryNtpServer(host, port, nullptr, query);
  const NtpSummary summary = SummariseNtp(query);
  if (summary.outcome != NtpOutcome::kMeasured) {
    PrintNtpSummary(NtpServerName{host, query.address, port}, query, summary);
    Print("The receiver is not measured without the server's time: run TockwiseCheck\n");
    Print("again once the server gives it, or without --ntp.\n");
  }
  return summary;
}

}  // namespace

int MeasureClockReference(const char* host, std::uint16_t port, ClockReference& reference) {
  reference = ClockReference{};
  Print("Asking the NTP server %s at port %u for the time, %d times a second apart.\n", host, port,
        kNtpRequests);
  const NtpSummary summary = Ask(host, port);
  if (summary.outcome != NtpOutcome::kMeasured) return ExitCodeOf(summary.outcome);
  reference.known = true;
  reference.offsetNs = summary.offsetNs;
  reference.boundNs = summary.maxRoundTripNs / 2;
  char offset[32], bound[32];
  FormatMs(summary.offsetNs, offset);
  FormatMs(reference.boundNs, bound);
  Print("This PC's clock against it (%s): %s ms, right to within %s ms\n", query.address, offset,
        bound + 1);
  Print("(half the largest round trip). Every GGA's delay below is by the server's\n");
  Print("clock.\n\n");
  return 0;
}

int ConfirmClockReference(const char* host, std::uint16_t port, const ClockReference& reference) {
  Print("\nAsking the NTP server %s again.\n", host);
  const NtpSummary summary = Ask(host, port);
  if (summary.outcome != NtpOutcome::kMeasured) return ExitCodeOf(summary.outcome);
  const std::int64_t moved = summary.offsetNs - reference.offsetNs;
  const std::int64_t allowed = kClockKeptNs + reference.boundNs + summary.maxRoundTripNs / 2;
  char offset[32], change[32];
  FormatMs(summary.offsetNs, offset);
  FormatMs(moved, change);
  if (std::llabs(moved) <= allowed) {
    Print("This PC's clock against it: %s ms, %s ms since the first time.\n", offset, change);
    return 0;
  }
  Print("This PC's clock against it: %s ms, %s ms since the first time: something set\n", offset,
        change);
  Print("the clock while the receiver was measured (Tockwise, Windows Time, another\n");
  Print("program), so the delays are not by the server's clock: no settings are given\n");
  Print("and nothing is written. Stop it and run TockwiseCheck again.\n");
  return kExitNtpUnreachable;
}
