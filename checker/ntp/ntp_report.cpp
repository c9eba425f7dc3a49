#include "checker/ntp/ntp_report.h"

#include <cstdio>
#include <cstring>

#include "checker/console/print.h"

namespace {

// Without a plus sign: a size, or a round trip (negative only when this PC's
// clock was set during the exchange).
void FormatPlainMs(std::int64_t ns, char (&text)[32]) {
  FormatMs(ns, text);
  if (text[0] == '+') std::memmove(text, text + 1, std::strlen(text));
}

// What was wrong with a datagram or an answer, in a few words.
void DescribeRefusal(NtpVerdict verdict, const NtpAnswer& answer, std::size_t size,
                     char (&text)[128]) {
  char code[16];
  FormatReferenceId(answer, code);
  switch (verdict) {
    case NtpVerdict::kUsable:
      text[0] = '\0';
      return;
    case NtpVerdict::kShort:
      std::snprintf(text, sizeof text, "a short packet (%u bytes; an NTP answer has 48)",
                    static_cast<unsigned>(size));
      return;
    case NtpVerdict::kNotServer:
      std::snprintf(text, sizeof text, "not a server's answer (mode %d)", answer.mode);
      return;
    case NtpVerdict::kWrongVersion:
      std::snprintf(text, sizeof text, "NTP version %d, not 3 or 4", answer.version);
      return;
    case NtpVerdict::kOriginMismatch:
      std::snprintf(text, sizeof text, "its origin timestamp is not this request's");
      return;
    case NtpVerdict::kNoTime:
      std::snprintf(text, sizeof text, "no time in it (a timestamp of 0)");
      return;
    case NtpVerdict::kKissOfDeath:
      std::snprintf(text, sizeof text, "a kiss-of-death (%s)", code);
      return;
    case NtpVerdict::kUnsynchronised:
      std::snprintf(text, sizeof text, "leap indicator 3, the server's clock is not synchronised");
      return;
    case NtpVerdict::kStratumZero:
    case NtpVerdict::kStratumTooHigh:
      std::snprintf(text, sizeof text, "stratum %d, the server's clock is not synchronised",
                    answer.stratum);
      return;
  }
}

const char* LeapWords(int leap) {
  switch (leap) {
    case 1:
      return "a leap second to be added at the end of the day";
    case 2:
      return "a leap second to be taken away at the end of the day";
    default:
      return "no leap second announced";
  }
}

void PrintMeasured(const NtpServerName& name, const NtpQuery& query, const NtpSummary& s) {
  char id[16];
  FormatReferenceId(s.server, id);
  Print("The server %s (%s): stratum %d, reference id %s, leap indicator %d\n", name.host,
        name.address, s.server.stratum, id, s.server.leap);
  Print("(%s).\n", LeapWords(s.server.leap));
  char offset[32], low[32], high[32], spread[32], size[32], trip[32], most[32], half[32];
  FormatMs(s.offsetNs, offset);
  FormatMs(s.minOffsetNs, low);
  FormatMs(s.maxOffsetNs, high);
  FormatPlainMs(s.maxOffsetNs - s.minOffsetNs, spread);
  FormatPlainMs(s.offsetNs < 0 ? -s.offsetNs : s.offsetNs, size);
  Print("This PC's clock against it: %s ms (median of %d answers; spread %s ms,\n", offset,
        s.usable, spread);
  const char* way = s.offsetNs > 0 ? "behind" : s.offsetNs < 0 ? "ahead of" : "level with";
  Print("%s to %s ms): this PC's clock is %s ms %s the server.\n", low, high, size, way);
  FormatPlainMs(s.roundTripNs, trip);
  FormatPlainMs(s.maxRoundTripNs, most);
  FormatPlainMs(s.maxRoundTripNs / 2, half);
  Print("Round trip: median %s ms, largest %s ms. Each offset is right to within half\n", trip,
        most);
  Print("its round trip, so this one to within %s ms of the server's clock.\n", half);
  if (!query.preciseClock) {
    Print("This Windows reads its clock in steps of about 16 ms (Windows 7): the offset\n");
    Print("is known to about 16 ms.\n");
  }
}

void PrintUnsynchronised(const NtpSummary& s) {
  char code[16];
  FormatReferenceId(s.refused, code);
  if (s.refusal == NtpVerdict::kKissOfDeath) {
    Print("The server answered with a kiss-of-death (%s): ", code);
    if (std::strcmp(code, "RATE") == 0) {
      Print(
          "it asks this PC to ask\nless often. Its time is not used; try again in a few "
          "minutes.\n");
    } else if (std::strcmp(code, "DENY") == 0 || std::strcmp(code, "RSTR") == 0) {
      Print(
          "it refuses to serve this\nPC. Its time is not used; the server's access rules must let "
          "this PC in.\n");
    } else {
      Print("its time is not used.\n");
    }
    return;
  }
  if (s.refusal == NtpVerdict::kUnsynchronised) {
    Print("The server says that its clock is not synchronised (leap indicator 3):\n");
  } else {
    Print("The server says that its clock is not synchronised (stratum %d):\n", s.refused.stratum);
  }
  Print("its time is not used. Windows Time says so until it has a time source or is\n");
  Print("announced as a reliable one (install.cmd /serve on the GPS PC does that).\n");
}

void PrintNoTime(const NtpServerName& name, const NtpSummary& s) {
  char why[128];
  switch (s.outcome) {
    case NtpOutcome::kUnknownHost:
      Print("The name %s was not found (neither by DNS nor in the hosts file): check it,\n",
            name.host);
      Print("or give the server's address instead (--ntp 192.168.1.10).\n");
      return;
    case NtpOutcome::kNoSocket:
      Print("This PC could not open a network socket: no time could be asked.\n");
      return;
    case NtpOutcome::kNotAnswers:
      DescribeRefusal(s.refusal, s.refused, s.straySize, why);
      Print("What came back answers no request of this PC and is not taken as time; the\n");
      Print("last: %s. Something other than an NTP server answers at\n", why);
      Print("port %u, or the answers are late or forged.\n", name.port);
      return;
    case NtpOutcome::kRefused:
      Print("%s says that nothing answers at UDP port %u: its NTP server is not\n", name.address,
            name.port);
      Print("running (on the GPS PC: install.cmd /serve).\n");
      return;
    case NtpOutcome::kNoAnswer:
      Print("No answer from %s (%s) at port %u to %d requests:\n", name.host, name.address,
            name.port, kNtpRequests);
      Print("that PC is off or not on this network, its NTP server is not running (on the\n");
      Print("GPS PC: install.cmd /serve), or a firewall between blocks UDP port %u.\n", name.port);
      return;
    case NtpOutcome::kMeasured:
    case NtpOutcome::kUnsynchronised:
      return;
  }
}

}  // namespace

void FormatMs(std::int64_t ns, char (&text)[32]) {
  const std::int64_t tenths = (ns < 0 ? -ns + 50000 : ns + 50000) / 100000;
  std::snprintf(text, sizeof text, "%c%lld.%lld", ns < 0 && tenths > 0 ? '-' : '+',
                static_cast<long long>(tenths / 10), static_cast<long long>(tenths % 10));
}

void PrintNtpRound(int index, const NtpRound& round) {
  char why[128];
  if (round.strays > 0) {
    DescribeRefusal(round.strayVerdict, round.stray, round.straySize, why);
    Print("  %d: dropped %d datagram%s that answer%s no request of this one: %s\n", index,
          round.strays, round.strays == 1 ? "" : "s", round.strays == 1 ? "s" : "", why);
  }
  switch (round.end) {
    case NtpRoundEnd::kAnswered:
      break;
    case NtpRoundEnd::kLost:
      Print("  %d: no answer within %u s\n", index, kNtpWaitMs / 1000);
      return;
    case NtpRoundEnd::kRefused:
      Print("  %d: refused: nothing listens at the port\n", index);
      return;
    case NtpRoundEnd::kNotSent:
      Print("  %d: the request could not be sent\n", index);
      return;
  }
  if (round.verdict != NtpVerdict::kUsable) {
    DescribeRefusal(round.verdict, round.answer, 0, why);
    Print("  %d: refused: %s\n", index, why);
    return;
  }
  char offset[32], trip[32];
  FormatMs(round.sample.offsetNs, offset);
  FormatPlainMs(round.sample.roundTripNs, trip);
  Print("  %d: offset %s ms, round trip %s ms\n", index, offset, trip);
}

void PrintNtpSummary(const NtpServerName& name, const NtpQuery& query, const NtpSummary& summary) {
  if (query.rounds > 0) Print("\n");
  if (summary.outcome == NtpOutcome::kMeasured) {
    PrintMeasured(name, query, summary);
  } else if (summary.outcome == NtpOutcome::kUnsynchronised) {
    PrintUnsynchronised(summary);
  } else {
    PrintNoTime(name, summary);
  }
}
