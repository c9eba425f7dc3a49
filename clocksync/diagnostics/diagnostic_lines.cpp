#include "clocksync/diagnostics/diagnostic_lines.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "clocksync/diagnostics/advised_fix.h"
#include "clocksync/settings/receiver_settings.h"
#include "clocksync/settings/state.h"
#include "platform/types.h"

namespace {

constexpr std::size_t kListSize = 3 * kTalkerSlots * 6 + 1;

struct PortName {
  char text[24];
};

// COM ports by number, as GPSComPort gives them ("\\.\COM10" is COM10 too).
PortName Port() {
  PortName name{};
  const long long number = static_cast<long long>(programState.portIndex) + 1;
  std::snprintf(name.text, sizeof name.text, "COM%lld", number);
  return name;
}

__attribute__((format(printf, 2, 3))) void Format(DiagnosticLine& line, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
}

void Append(char (&list)[kListSize], const char* item, const char* suffix) {
  const std::size_t used = std::strlen(list);
  std::snprintf(list + used, sizeof list - used, "%s%s%s", used > 0 ? "," : "", item, suffix);
}

// "GNGGA,GLGGA" (suffix "GGA") or "GN,GL" (no suffix).
void Join(const WatchList& items, const char* suffix, char (&list)[kListSize]) {
  list[0] = '\0';
  for (int i = 0; i < items.count; ++i) Append(list, items.items[i], suffix);
}

void SelectedTalkers(char (&list)[kListSize]) {
  list[0] = '\0';
  for (int i = 0; i < receiverSettings.addressCount; ++i) {
    char talker[3] = {receiverSettings.ggaAddresses[i][0], receiverSettings.ggaAddresses[i][1]};
    Append(list, talker, "");
  }
}

void AcceptedQualities(char (&list)[kListSize]) {
  list[0] = '\0';
  for (int i = 0; i < receiverSettings.fixCount; ++i) {
    Append(list, receiverSettings.fixQualities[i], "");
  }
}

// The qualities seen other than "no fix" (0 or an empty field).
WatchList RealQualities(const WatchList& seen) {
  WatchList real{};
  for (int i = 0; i < seen.count; ++i) {
    const char* quality = seen.items[i];
    if (quality[0] == '\0' || std::strcmp(quality, "0") == 0) continue;
    std::memcpy(real.items[real.count++], quality, sizeof real.items[0]);
  }
  return real;
}

// Of those, the ones that may be advised for GPSFixQualities.
WatchList AdvisableQualities(const WatchList& real) {
  WatchList advisable{};
  for (int i = 0; i < real.count; ++i) {
    if (!FixQualityAdvisable(real.items[i])) continue;
    std::memcpy(advisable.items[advisable.count++], real.items[i], sizeof real.items[0]);
  }
  return advisable;
}

void DescribeOpenFailure(const Problem& problem, DiagnosticLine& line) {
  const PortName port = Port();
  switch (problem.error) {
    case platform::kErrorFileNotFound:
    case platform::kErrorPathNotFound:
      return Format(line,
                    "%s cannot be opened: there is no such port (error %u); check GPSComPort in "
                    "Tockwise.ini and that the receiver is plugged in",
                    port.text, problem.error);
    case platform::kErrorAccessDenied:
      return Format(line,
                    "%s cannot be opened: access is denied (error %u), most likely another "
                    "program holds the port; close that program",
                    port.text, problem.error);
    case platform::kErrorSharingViolation:
      return Format(line,
                    "%s cannot be opened: another program holds the port (error %u); close that "
                    "program",
                    port.text, problem.error);
    default:
      return Format(line, "%s cannot be opened (error %u)", port.text, problem.error);
  }
}

void DescribeSetupFailure(const Problem& problem, DiagnosticLine& line) {
  if (std::strcmp(problem.step, "SetCommState") == 0) {
    return Format(line,
                  "%s cannot be set up: SetCommState failed (error %u) at GPSBaudRate=%d; the "
                  "port is closed and tried again",
                  Port().text, problem.error, static_cast<int>(programState.baudRate));
  }
  Format(line, "%s cannot be set up: %s failed (error %u); the port is closed and tried again",
         Port().text, problem.step, problem.error);
}

void DescribeLinkLost(const Problem& problem, DiagnosticLine& line) {
  if (problem.error == platform::kErrorOperationAborted) {
    return Format(line,
                  "reading %s failed (error %u), most likely on a line error (framing, overrun "
                  "or parity): the port is closed and opened again",
                  Port().text, problem.error);
  }
  Format(line,
         "reading %s failed (error %u): the receiver was unplugged or its driver failed; the "
         "port is closed and opened again as soon as it is back",
         Port().text, problem.error);
}

void DescribeNoGga(const ReceiverWatch& watch, DiagnosticLine& line) {
  char seen[kListSize];
  char selected[kListSize];
  char suggested[kListSize];
  Join(watch.otherTalkers, "GGA", seen);
  Join(watch.otherTalkers, "", suggested);
  SelectedTalkers(selected);
  if (watch.badGgaSeen && watch.otherTalkers.count == 0) {
    return Format(line,
                  "the GGA sentences from the receiver on %s have wrong checksums, for 10 s: is "
                  "the line disturbed, or the line speed wrong?",
                  Port().text);
  }
  if (watch.otherTalkers.count == 0) {
    return Format(line,
                  "the receiver on %s sends NMEA sentences but no GGA for 10 s: turn on its GGA "
                  "sentence",
                  Port().text);
  }
  Format(line, "the receiver on %s sends %s only, no GGA of GPSTalkers=%s: set GPSTalkers=%s",
         Port().text, seen, selected, suggested);
}

void DescribeNoFix(const ReceiverWatch& watch, DiagnosticLine& line) {
  const WatchList real = RealQualities(watch.qualities);
  if (real.count == 0) {
    return Format(line,
                  "no fix yet from the receiver on %s (fix quality 0) for 60 s: give its "
                  "antenna a view of the sky",
                  Port().text);
  }
  const WatchList advisable = AdvisableQualities(real);
  char qualities[kListSize];
  char accepted[kListSize];
  char advised[kListSize];
  Join(real, "", qualities);
  Join(advisable, "", advised);
  AcceptedQualities(accepted);
  if (advisable.count == 0) {
    return Format(line,
                  "fix quality %s from the receiver on %s is not accepted (GPSFixQualities=%s), "
                  "and no other for 60 s: that is no fix to set the clock from; give its antenna "
                  "a view of the sky",
                  qualities, Port().text, accepted);
  }
  Format(line,
         "fix quality %s from the receiver on %s is not accepted (GPSFixQualities=%s), and no "
         "other for 60 s: to use it, add %s to GPSFixQualities",
         qualities, Port().text, accepted, advised);
}

}  // namespace

void DescribeProblem(const Problem& problem, const ReceiverWatch& watch, DiagnosticLine& line) {
  switch (problem.condition) {
    case Condition::kLinkLost:
      return DescribeLinkLost(problem, line);
    case Condition::kOpenFailed:
      return DescribeOpenFailure(problem, line);
    case Condition::kSetupFailed:
      return DescribeSetupFailure(problem, line);
    case Condition::kNoData:
      return Format(line,
                    "no data from the receiver on %s for 10 s: is it connected and powered, and "
                    "is %s its port?",
                    Port().text, Port().text);
    case Condition::kNoSentences:
      return Format(line,
                    "data but no NMEA sentence from the receiver on %s for 10 s: most likely a "
                    "wrong line speed; GPSBaudRate is %d, set the receiver's (often 4800, 9600 "
                    "or 38400)",
                    Port().text, static_cast<int>(programState.baudRate));
    case Condition::kNoGga:
      return DescribeNoGga(watch, line);
    case Condition::kNoFix:
      return DescribeNoFix(watch, line);
    case Condition::kNone:
      break;
  }
  line[0] = '\0';
}

void DescribeRecovery(const Problem& problem, DiagnosticLine& line) {
  char selected[kListSize];
  switch (problem.condition) {
    case Condition::kLinkLost:
      return Format(line, "%s is open again", Port().text);
    case Condition::kOpenFailed:
    case Condition::kSetupFailed:
      return Format(line, "%s is open", Port().text);
    case Condition::kNoData:
      return Format(line, "data arrives from the receiver on %s", Port().text);
    case Condition::kNoSentences:
      return Format(line, "NMEA sentences arrive from the receiver on %s", Port().text);
    case Condition::kNoGga:
      SelectedTalkers(selected);
      return Format(line, "GGA sentences of GPSTalkers=%s arrive from the receiver on %s", selected,
                    Port().text);
    case Condition::kNoFix:
      return Format(line, "the receiver on %s sends valid fixes again", Port().text);
    case Condition::kNone:
      break;
  }
  line[0] = '\0';
}

void DescribeRefusal(std::uint32_t error, DiagnosticLine& line) {
  if (error == platform::kErrorPrivilegeNotHeld) {
    return Format(line,
                  "Windows refuses to set the clock (error %u): this account may not set the "
                  "clock; run Tockwise as administrator, or as the service",
                  error);
  }
  Format(line, "Windows refuses to set the clock (error %u)", error);
}

void DescribeSettingAgain(DiagnosticLine& line) {
  Format(line, "the clock is set again");
}

void DescribeFirstSetting(std::int64_t correctionMs, DiagnosticLine& line) {
  Format(line, "the clock is set from the receiver (correction %+lld ms)",
         static_cast<long long>(correctionMs));
}

void DescribeFirstSteering(double errorMs, DiagnosticLine& line) {
  Format(line, "the clock is steered from the receiver (error %+.1f ms)", errorMs);
}

// The path last: a long one is cut, the advice is not.
void DescribeStatisticsUnwritable(const char* path, std::uint32_t error, DiagnosticLine& line) {
  Format(line,
         "the statistics file cannot be written (error %u), so settings are missing from it; "
         "check that the log's folder exists and may be written: %s",
         error, path);
}
