#include "checker/search/clock_reference.h"

#include "checker/console/print.h"
#include "checker/ntp/ntp_report.h"

namespace {

constexpr std::int64_t kNsPerMs = 1000000;

// To the nearest millisecond, halves away from zero.
std::int32_t RoundedMs(std::int64_t ns) {
  return static_cast<std::int32_t>((ns >= 0 ? ns + kNsPerMs / 2 : ns - kNsPerMs / 2) / kNsPerMs);
}

}  // namespace

void TakeOutClockOffset(const ClockReference& reference, Tally& tally) {
  if (!reference.known) return;
  const std::int32_t offsetMs = RoundedMs(reference.offsetNs);
  for (int i = 0; i < tally.delayCount; ++i) tally.delays[i].ms += offsetMs;
  tally.server = reference;
}

void PrintServerOffsetNote(const ClockReference& reference) {
  char size[32], bound[32];
  FormatMs(reference.offsetNs < 0 ? -reference.offsetNs : reference.offsetNs, size);
  FormatMs(reference.boundNs, bound);
  const char* way = reference.offsetNs < 0 ? "ahead of" : "behind";
  Print("GPSTimeOffsetMs by the NTP server's clock: this PC's clock was %s ms\n", size + 1);
  Print("%s it, and that was taken out of every GGA's delay. The offset is as right\n", way);
  Print("as the server's clock, to within %s ms (half the largest round trip), whatever\n",
        bound + 1);
  Print("this PC's clock says.\n");
}
