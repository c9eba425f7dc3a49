#include "checker/search/report.h"

#include <cstdio>
#include <cstring>

#include "checker/console/print.h"
#include "checker/search/burst_report.h"
#include "checker/search/date_report.h"
#include "checker/search/delay_stats.h"
#include "clocksync/link/build_date.h"
#include "clocksync/settings/time_service_role.h"
#include "platform/time_rights.h"

namespace {

constexpr std::size_t kListText = 200;

// Appends item to a ", "-separated list unless it is there already.
void AddOnce(char (&list)[kListText], const char* item) {
  char padded[kAddressText + 4];
  std::snprintf(padded, sizeof padded, "%s,", item);
  char search[kListText + 2];
  std::snprintf(search, sizeof search, "%s,", list);
  const char* found = std::strstr(search, padded);
  if (found != nullptr && (found == search || found[-1] == ' ')) return;
  const std::size_t used = std::strlen(list);
  std::snprintf(list + used, sizeof list - used, "%s%s", used > 0 ? ", " : "", item);
}

// "GNGGA" is talker GN, type GGA; "PUBX" and other addresses starting with P
// are a maker's own sentences.
void PrintTalkersAndTypes(const Tally& tally) {
  char talkers[kListText] = "";
  char types[kListText] = "";
  char own[kListText] = "";
  for (int i = 0; i < tally.addressCount; ++i) {
    const char* address = tally.addresses[i];
    if (address[0] == 'P' || std::strlen(address) < 3) {
      AddOnce(own, address);
      continue;
    }
    const char talker[3] = {address[0], address[1], '\0'};
    AddOnce(talkers, talker);
    AddOnce(types, address + 2);
  }
  Print("  talkers: %s; sentence types: %s\n", talkers[0] ? talkers : "none",
        types[0] ? types : "none");
  if (own[0] != '\0') Print("  maker's own sentences: %s\n", own);
}

void PrintGgaFixes(const Tally& tally) {
  if (tally.ggaTalkerCount == 0) {
    Print("  no GGA sentences: Tockwise sets the clock from GGA only; turn them on in the\n");
    Print("  receiver's settings\n");
    return;
  }
  for (int i = 0; i < tally.ggaTalkerCount; ++i) {
    const GgaTalker& row = tally.ggaTalkers[i];
    char fixes[kListText] = "";
    for (int f = 0; f < row.fixCount; ++f)
      AddOnce(fixes, row.fixes[f][0] ? row.fixes[f] : "(empty)");
    Print("  %sGGA: %d, fix quality %s\n", row.talker, row.count, fixes);
  }
}

void PrintDelays(const Tally& tally, std::uint32_t listenedMs) {
  const DelayStats all = StatsOf(tally, ~0u);
  if (all.count == 0) {
    Print("  no GGA with a fix (quality 1 to 5) and a time: give the receiver a clear view\n");
    Print("  of the sky, wait for its fix and run again\n");
    return;
  }
  const char* after = tally.fractions ? "its time" : "the top of its second";
  const int median = static_cast<int>(all.median);
  const int spread = static_cast<int>(all.max - all.min);
  if (tally.server.known) {
    // By the PC clock with its offset against the server taken out.
    Print("  GGA line feed after %s, by the NTP server's clock:\n", after);
    Print("  median %d ms, spread %d ms (%d to %d ms, %d GGAs)\n", median, spread,
          static_cast<int>(all.min), static_cast<int>(all.max), all.count);
  } else {
    Print("  GGA line feed after %s, by the PC clock: median %d ms,\n", after, median);
    Print("  spread %d ms (%d to %d ms, %d GGAs)\n", spread, static_cast<int>(all.min),
          static_cast<int>(all.max), all.count);
  }
  PrintBurstDelays(tally, listenedMs);
}

void PrintListen(const PortResult& result, const Tally& tally) {
  const std::uint32_t tenths = result.listenedMs / 100;
  const std::uint32_t rate =
      result.listenedMs == 0
          ? 0
          : static_cast<std::uint32_t>(
                (static_cast<std::uint64_t>(tally.sentences) * 10000u + result.listenedMs / 2) /
                result.listenedMs);
  Print("  %u.%u s: %d sentences (%u.%u a second), %d lines with a wrong checksum\n", tenths / 10,
        tenths % 10, tally.sentences, rate / 10, rate % 10, tally.lines - tally.sentences);
  PrintTalkersAndTypes(tally);
  PrintGgaFixes(tally);
  PrintDelays(tally, result.listenedMs);
  PrintReceiverDate(tally, BuildDay());
}

void JoinSpeeds(const PortResult& result, char (&text)[kListText]) {
  text[0] = '\0';
  for (int i = 0; i < result.speedsTried; ++i) {
    const std::size_t used = std::strlen(text);
    std::snprintf(text + used, sizeof text - used, "%s%u", i > 0 ? ", " : "",
                  static_cast<unsigned>(result.tried[i]));
  }
}

}  // namespace

void PrintPortResult(int number, const PortResult& result, const Tally& tally) {
  char speeds[kListText];
  JoinSpeeds(result, speeds);
  switch (result.verdict) {
    case PortVerdict::kAbsent:
      Print("COM%d: not there (no such device)\n", number);
      return;
    case PortVerdict::kInUse:
      Print("COM%d: in use by another program (Tockwise or its service?): stop it and run\n",
            number);
      Print("  TockwiseCheck again\n");
      return;
    case PortVerdict::kRefused:
      Print("COM%d: could not be opened (error %u)\n", number, static_cast<unsigned>(result.error));
      return;
    case PortVerdict::kNoLineSettings:
      Print("COM%d: its driver refused the line settings (8 data bits, no parity, one stop\n",
            number);
      Print("  bit, no flow control) or the read time-outs\n");
      return;
    case PortVerdict::kSilent:
      Print("COM%d: sends nothing (listened at %s bd)\n", number, speeds);
      return;
    case PortVerdict::kNoNmea:
      Print("COM%d: data, but no NMEA sentences at %s bd\n", number, speeds);
      return;
    case PortVerdict::kNmea:
      Print("COM%d: NMEA at %u bd\n", number, static_cast<unsigned>(result.baud));
      PrintListen(result, tally);
      return;
  }
}

void PrintTimeRights() {
  if (platform::holds_set_time_privilege()) {
    Print("\nSetting the clock: this account holds the right to change the system time, so\n");
    Print("Tockwise run like this can set the clock.\n");
  } else {
    // The usual case for a check run from an ordinary console: no fault.
    Print("\nSetting the clock: this account may not change the system time, as is usual\n");
    Print("for a console not started as administrator. Tockwise will set the clock when\n");
    Print("run as the service or as administrator.\n");
  }
  switch (LookAtTimeService()) {
    case TimeServiceRole::kSetsClock:
      Print("Other time setters: the Windows Time service (W32Time) is running. It sets the\n");
      Print("clock too, and the two would take turns: stop it and disable it while Tockwise\n");
      Print("runs (as administrator: sc stop w32time, then sc config w32time start= disabled).\n");
      return;
    case TimeServiceRole::kServesOnly:
      // Its client off and Type NoSync (install.cmd /serve): it reads the
      // clock Tockwise keeps and gives it to the network.
      Print("Other time setters: the Windows Time service (W32Time) is running, but only\n");
      Print("serving time to the network, not setting the clock: no conflict with Tockwise.\n");
      return;
    case TimeServiceRole::kIdle:
      Print("Other time setters: the Windows Time service (W32Time) is running, but it\n");
      Print("neither sets the clock nor serves time: no conflict with Tockwise.\n");
      return;
    case TimeServiceRole::kStopped:
      Print("Other time setters: the Windows Time service (W32Time) is not running.\n");
      return;
    case TimeServiceRole::kNotInstalled:
      Print("Other time setters: the Windows Time service (W32Time) is not installed.\n");
      return;
    case TimeServiceRole::kUnknown:
      Print("Other time setters: the state of the Windows Time service (W32Time) could not\n");
      Print("be read.\n");
      return;
  }
}
