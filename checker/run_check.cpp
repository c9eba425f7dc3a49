#include "checker/run_check.h"

#include <cstdio>
#include <cstring>

#include "checker/console/check_options.h"
#include "checker/console/print.h"
#include "checker/ntp/ntp_check.h"
#include "checker/ntp/ntp_query.h"
#include "checker/ntp/ntp_reference.h"
#include "checker/search/clock_reference.h"
#include "checker/search/port_check.h"
#include "checker/search/report.h"
#include "checker/settings/ini_file.h"
#include "checker/settings/ini_write.h"
#include "checker/settings/suggestion.h"
#include "checker/stats/stats_report.h"
#include "checker/status/run_status.h"
#include "platform/comports.h"

namespace {

constexpr int kPortSlots = 64;
constexpr int kReceiverSlots = 8;
constexpr int kExitNotWritten = 3;
constexpr int kExitNoFix = 4;  // a receiver found, its port and speed printed, no fix yet

Tally tally;      // the listen of the port being tried; large, so not on the stack
IniSettings ini;  // what the suggestions are compared with; they point into it

int PortsToTry(const CheckOptions& options, int (&ports)[kPortSlots]) {
  if (options.port != 0) {
    ports[0] = options.port;
    return 1;
  }
  return platform::list_com_ports(ports, kPortSlots);
}

// The first line names the version, so that a report sent for help says which
// release made it.
void PrintHeader(const int (&ports)[kPortSlots], int count) {
  if (count == 0) {
    Print("TockwiseCheck " TOCKWISE_VERSION ": the system lists no COM ports. Plug the\n");
    Print("receiver in (and install its driver), then run TockwiseCheck again.\n");
    return;
  }
  char names[kPortSlots * 8] = "";
  for (int i = 0; i < count; ++i) {
    const std::size_t used = std::strlen(names);
    std::snprintf(names + used, sizeof names - used, "%sCOM%d", i > 0 ? ", " : "", ports[i]);
  }
  Print("TockwiseCheck " TOCKWISE_VERSION ": looking for a GPS receiver on %s.\n", names);
  Print("Each port is opened for reading only, for a few seconds, and closed again.\n\n");
}

// --write takes one receiver: with two the file could name only one of them.
bool WriteChosen(const Suggestion (&receivers)[kReceiverSlots], int found) {
  if (found == 1) return WriteSuggestion(receivers[0], ini);
  Print("\n--write needs one receiver, and TockwiseCheck found %d: run it again with\n", found);
  Print("--port N --write for the one Tockwise is to use. Nothing was written.\n");
  return false;
}

}  // namespace

int RunCheck(int argc, char** argv) {
  CheckOptions options;
  const ArgumentsResult arguments = ParseArguments(argc, argv, options);
  if (arguments == ArgumentsResult::kBad) return 2;
  if (arguments == ArgumentsResult::kHelp) {
    PrintUsage();
    return 0;
  }
  if (options.reportPath != nullptr) return RunStatsReport(options.reportPath, options.out);
  if (options.status) return RunStatus(options);
  const std::uint16_t ntpPort = options.ntpPort != 0 ? options.ntpPort : kNtpPort;
  if (NtpOnly(options)) return RunNtpCheck(options.ntpHost, ntpPort);
  int ports[kPortSlots];
  const int count = PortsToTry(options, ports);
  PrintHeader(ports, count);
  ClockReference server;
  if (count > 0 && options.ntpHost[0] != '\0') {
    const int failed = MeasureClockReference(options.ntpHost, ntpPort, server);
    if (failed != 0) return failed;
  }
  ReadIniSettings(options, ini);
  Suggestion receivers[kReceiverSlots];
  Suggestion waiting[kReceiverSlots];  // GGAs without a fix yet
  int found = 0;
  int waitingCount = 0;
  for (int i = 0; i < count; ++i) {
    const PortResult result = CheckPort(ports[i], options, tally);
    TakeOutClockOffset(server, tally);
    PrintPortResult(ports[i], result, tally);
    if (result.verdict != PortVerdict::kNmea || found == kReceiverSlots) continue;
    if (SuggestSettings(tally, ports[i], result.baud, ini, options.offline, receivers[found])) {
      ++found;
    } else if (tally.ggaTalkerCount > 0 && waitingCount < kReceiverSlots) {
      SuggestPortAndSpeed(ports[i], result.baud, ini, waiting[waitingCount++]);
    }
  }
  if (server.known) {
    const int moved = ConfirmClockReference(options.ntpHost, ntpPort, server);
    if (moved != 0) return moved;
  }
  PrintTimeRights();
  if (found == 0 && waitingCount > 0) {
    for (int i = 0; i < waitingCount; ++i) PrintSuggestion(waiting[i]);
    return options.write && !WriteChosen(waiting, waitingCount) ? kExitNotWritten : kExitNoFix;
  }
  for (int i = 0; i < found; ++i) PrintSuggestion(receivers[i]);
  if (found == 0) {
    Print("\nNo usable receiver found.\n");
    return 1;
  }
  return options.write && !WriteChosen(receivers, found) ? kExitNotWritten : 0;
}
