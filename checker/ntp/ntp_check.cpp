#include "checker/ntp/ntp_check.h"

#include "checker/console/print.h"
#include "checker/ntp/ntp_query.h"
#include "checker/ntp/ntp_report.h"
#include "checker/ntp/ntp_summary.h"

namespace {

NtpQuery query;  // a few hundred bytes a round; not on the stack

}  // namespace

int RunNtpCheck(const char* host, std::uint16_t port) {
  Print("TockwiseCheck " TOCKWISE_VERSION ": asking the NTP server %s at port %u for the\n", host,
        port);
  Print("time, %d times a second apart. This PC's clock is only read, never set.\n\n",
        kNtpRequests);
  QueryNtpServer(host, port, PrintNtpRound, query);
  const NtpSummary summary = SummariseNtp(query);
  PrintNtpSummary(NtpServerName{host, query.address, port}, query, summary);
  return ExitCodeOf(summary.outcome);
}
