#include "clocksync/diagnostics/diagnostics.h"

#include <cstdio>
#include <cstring>

#include "clocksync/diagnostics/condition_order.h"
#include "clocksync/diagnostics/date_check.h"
#include "clocksync/diagnostics/diagnostic_events.h"
#include "clocksync/diagnostics/diagnostic_lines.h"
#include "clocksync/diagnostics/hold_watch.h"
#include "clocksync/diagnostics/receiver_watch.h"
#include "clocksync/records/event_log.h"
#include "clocksync/records/setting_stats.h"
#include "clocksync/settings/settings_warning.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/windows_event_log.h"

// How the diagnostics decide. The link's state at the end of a pass gives
// one current problem, the most basic condition that holds (see
// condition_order.h). The port conditions hold while the port is not open:
// a lost link at once, an opening or set-up that keeps failing after 10 s. A
// lost link is kept as the current problem until a check has named it, even
// when the port opened again before the check (a read in the pause failed,
// the next pass reopened the port). The receiver's
// conditions run on timers that start when the port opens and that restart
// while a more basic condition holds: no byte for 10 s, no sentence for
// 10 s, no selected GGA for 10 s, no accepted fix for 60 s.
// A problem is named once when it has become current and has lasted its
// time; its end is named once when a condition at a later stage, or none,
// holds.
// A refused setting is named at once and ends with the next setting made.
// In service mode the first setting after the start, and the first after a
// problem or refusal was named, is one event (never a log line), so that a
// health rule can alert on its absence; the settings between make none.
// Every line spends one of at most 4 tokens, which come back one every 20 s:
// however the receiver behaves, no more than 3 lines a minute in the long
// run. A line that has no token waits, and is written only if still true.

namespace {

constexpr std::uint32_t kTokenMs = 20000;
constexpr std::uint32_t kTokensMax = 4;

struct Timers {
  std::uint32_t lastByte;
  std::uint32_t lastSentence;
  std::uint32_t lastGga;
  std::uint32_t lastFix;
};

struct Diagnostics {
  bool started;
  bool toConsole;
  std::uint32_t startTick;
  // The port, as the link left it.
  bool portOpen;
  bool linkLost;            // a read failed and the port is not open again
  bool lossUnnamed;         // ... and no check has named it yet
  std::uint32_t lostError;  // of the read that failed
  Problem portProblem;      // why it is not open (kNone: not tried yet)
  ReceiverWatch watch;
  Timers timers;
  // The problem now and since when; the one named last.
  Problem candidate;
  std::uint32_t candidateSince;
  Problem reported;
  // Settings of the clock.
  bool refusalNoted;
  std::uint32_t refusalError;
  bool refusalReported;
  std::uint32_t reportedRefusal;
  // The next setting is announced; one made and not yet announced.
  bool announceSetting;
  bool settingPending;
  bool settingSteered;  // ... by a steered measurement, not a setting
  std::int64_t settingCorrectionMs;
  double steeredErrorMs;
  // The statistics file: a failure noted, and named (once a run).
  bool statsNoted;
  std::uint32_t statsError;
  bool statsReported;
  // The line budget: tokens, and when the last one was counted.
  std::uint32_t tokens;
  std::uint32_t tokenTick;
};

constexpr Problem kNoProblem{Condition::kNone, 0, ""};

Diagnostics diagnostics{};

void StartOnce() {
  if (!diagnostics.started) StartDiagnostics(true);
}

bool SameProblem(const Problem& a, const Problem& b) {
  if (a.condition != b.condition) return false;
  if (!NamedWithError(a.condition)) return true;
  return a.error == b.error && std::strcmp(a.step, b.step) == 0;
}

// More than limit since last. A time that old is kept just past the limit,
// so that the tick count coming round after 49.7 days changes nothing.
bool Quiet(std::uint32_t& last, std::uint32_t now, std::uint32_t limit) {
  if (now - last <= limit) return false;
  last = now - limit - 1;
  return true;
}

// Turns what arrived since the last pass into times, and restarts the timers
// of the conditions below the one that holds.
Problem ReceiverProblem(std::uint32_t now) {
  ReceiverWatch& watch = diagnostics.watch;
  Timers& t = diagnostics.timers;
  if (watch.byteSeen) t.lastByte = now;
  if (watch.sentenceSeen) t.lastSentence = now;
  if (watch.ggaSeen) t.lastGga = now;
  if (watch.fixSeen) t.lastFix = now;
  ClearSeen(watch);
  if (Quiet(t.lastByte, now, kQuietLimitMs)) {
    t.lastSentence = t.lastGga = t.lastFix = now;
    return Problem{Condition::kNoData, 0, ""};
  }
  if (Quiet(t.lastSentence, now, kQuietLimitMs)) {
    t.lastGga = t.lastFix = now;
    return Problem{Condition::kNoSentences, 0, ""};
  }
  if (Quiet(t.lastGga, now, kQuietLimitMs)) {
    t.lastFix = now;
    return Problem{Condition::kNoGga, 0, ""};
  }
  if (Quiet(t.lastFix, now, kNoFixLimitMs)) return Problem{Condition::kNoFix, 0, ""};
  return kNoProblem;
}

Problem CurrentProblem(std::uint32_t now) {
  if (diagnostics.lossUnnamed || diagnostics.linkLost) {
    return Problem{Condition::kLinkLost, diagnostics.lostError, ""};
  }
  if (diagnostics.portOpen) return ReceiverProblem(now);
  return diagnostics.portProblem;
}

// Once a pass: a token for every 20 s gone by, up to the most. While the
// budget is full the count starts again from now.
void EarnTokens(std::uint32_t now) {
  const std::uint32_t earned = (now - diagnostics.tokenTick) / kTokenMs;
  diagnostics.tokens =
      diagnostics.tokens + earned > kTokensMax ? kTokensMax : diagnostics.tokens + earned;
  diagnostics.tokenTick += earned * kTokenMs;
  if (diagnostics.tokens == kTokensMax) diagnostics.tokenTick = now;
}

// One line, when a token is left: to the log behind its stamp, and as one
// write, with its line feed, to the console; in service mode, where nobody
// reads the console, to the Windows Event Log as its own kind of event.
bool Write(const DiagnosticLine& line, const DiagnosticEvent& event) {
  if (diagnostics.tokens == 0) return false;
  --diagnostics.tokens;
  WriteLogLine(line);
  if (diagnostics.toConsole) {
    char shown[kDiagnosticLineSize + 1];
    const int length = std::snprintf(shown, sizeof shown, "%s\n", line);
    if (length > 0) platform::write_stdout(shown, static_cast<std::uint32_t>(std::strlen(shown)));
  } else {
    platform::report_event(event.level, event.id, line);
  }
  return true;
}

void CheckLink(std::uint32_t now) {
  const Problem current = CurrentProblem(now);
  if (!SameProblem(current, diagnostics.candidate)) {
    diagnostics.candidate = current;
    diagnostics.candidateSince = now;
  }
  DiagnosticLine line;
  const Condition named = diagnostics.reported.condition;
  if (named != Condition::kNone && StageOf(current.condition) > StageOf(named)) {
    DescribeRecovery(diagnostics.reported, line);
    if (Write(line, RecoveryEvent(named))) diagnostics.reported = kNoProblem;
  }
  if (current.condition != Condition::kNone && !SameProblem(current, diagnostics.reported) &&
      now - diagnostics.candidateSince >= LimitOf(current.condition)) {
    DescribeProblem(current, diagnostics.watch, line);
    if (Write(line, ProblemEvent(current.condition))) {
      diagnostics.reported = current;
      diagnostics.announceSetting = true;
    }
  }
  // A loss that has been named (now or before) no longer stands for the
  // link once the port is open again.
  if (diagnostics.reported.condition == Condition::kLinkLost) diagnostics.lossUnnamed = false;
}

void CheckSettings() {
  DiagnosticLine line;
  if (diagnostics.refusalNoted) {
    if (diagnostics.refusalReported && diagnostics.reportedRefusal == diagnostics.refusalError) {
      return;
    }
    DescribeRefusal(diagnostics.refusalError, line);
    if (!Write(line, RefusalEvent())) return;
    diagnostics.announceSetting = true;
    diagnostics.refusalReported = true;
    diagnostics.reportedRefusal = diagnostics.refusalError;
  } else if (diagnostics.refusalReported) {
    DescribeSettingAgain(line);
    if (Write(line, SettingAgainEvent())) diagnostics.refusalReported = false;
  }
}

// A statistics file that cannot be written is named once; its rows cost
// nothing else.
void CheckStatistics() {
  if (!diagnostics.statsNoted || diagnostics.statsReported) return;
  DiagnosticLine line;
  DescribeStatisticsUnwritable(StatisticsPath(), diagnostics.statsError, line);
  if (Write(line, StatisticsEvent())) diagnostics.statsReported = true;
}

// The receiver's date (date_check.h), read against the PC clock once.
void CheckDate() {
  platform::SystemTime pcNow{};
  platform::get_system_time(pcNow);
  DiagnosticLine line;
  if (DateLineDue(pcNow, line) && Write(line, DateEvent())) DateLineWritten();
}

void CheckFirstSetting() {
  if (!diagnostics.settingPending) return;
  diagnostics.settingPending = false;
  if (diagnostics.toConsole) return;
  DiagnosticLine line;
  if (diagnostics.settingSteered) {
    DescribeFirstSteering(diagnostics.steeredErrorMs, line);
  } else {
    DescribeFirstSetting(diagnostics.settingCorrectionMs, line);
  }
  const DiagnosticEvent event = FirstSettingEvent();
  platform::report_event(event.level, event.id, line);
}

}  // namespace

void StartDiagnostics(bool toConsole) {
  diagnostics = Diagnostics{};
  diagnostics.started = true;
  diagnostics.toConsole = toConsole;
  diagnostics.startTick = platform::tick_count();
  diagnostics.portProblem = kNoProblem;
  diagnostics.candidate = kNoProblem;
  diagnostics.reported = kNoProblem;
  diagnostics.tokens = kTokensMax;
  diagnostics.tokenTick = diagnostics.startTick;
  diagnostics.announceSetting = true;
  StartDateCheck();
  StartHoldWatch(toConsole);
}

void NoteOpenFailure(std::uint32_t error) {
  StartOnce();
  diagnostics.portOpen = false;
  diagnostics.portProblem = Problem{Condition::kOpenFailed, error, ""};
}

void NoteSetupFailure(const char* step, std::uint32_t error) {
  StartOnce();
  diagnostics.portOpen = false;
  diagnostics.portProblem = Problem{Condition::kSetupFailed, error, step};
}

void NotePortOpened() {
  StartOnce();
  const std::uint32_t now = platform::tick_count();
  diagnostics.portOpen = true;
  diagnostics.linkLost = false;
  diagnostics.portProblem = kNoProblem;
  ResetWatch(diagnostics.watch);
  diagnostics.timers = Timers{now, now, now, now};
}

void NoteBytes(const char* bytes, std::uint32_t count) {
  StartOnce();
  WatchBytes(diagnostics.watch, bytes, count);
}

void NoteReadFailure(std::uint32_t error) {
  StartOnce();
  if (!diagnostics.portOpen) return;  // the port never opened: nothing was lost
  diagnostics.portOpen = false;
  diagnostics.linkLost = true;
  diagnostics.lossUnnamed = true;
  diagnostics.lostError = error;
}

void NoteSettingRefused(std::uint32_t error) {
  StartOnce();
  diagnostics.refusalNoted = true;
  diagnostics.refusalError = error;
}

void NoteSettingMade(std::int64_t correctionMs) {
  StartOnce();
  diagnostics.refusalNoted = false;
  if (!diagnostics.announceSetting) return;
  diagnostics.announceSetting = false;
  diagnostics.settingPending = true;
  diagnostics.settingSteered = false;
  diagnostics.settingCorrectionMs = correctionMs;
}

void NoteClockSteered(double errorMs) {
  StartOnce();
  if (!diagnostics.announceSetting) return;
  diagnostics.announceSetting = false;
  diagnostics.settingPending = true;
  diagnostics.settingSteered = true;
  diagnostics.steeredErrorMs = errorMs;
}

void NoteSteering(SteeringNote note, const char* line) {
  StartOnce();
  if (!diagnostics.toConsole) {
    const DiagnosticEvent event = SteeringEvent(note);
    platform::report_event(event.level, event.id, line);
  }
  if (SteeringProblem(note)) diagnostics.announceSetting = true;
}

void NameSettingsWarnings() {
  StartOnce();
  const DiagnosticEvent event = SettingsWarningEvent();
  for (int i = 0; i < SettingsWarningCount(); ++i) {
    WriteLogLine(SettingsWarningText(i));
    if (!diagnostics.toConsole)
      platform::report_event(event.level, event.id, SettingsWarningText(i));
  }
}

void NoteStatisticsUnwritable(std::uint32_t error) {
  StartOnce();
  if (diagnostics.statsNoted) return;  // the first failure is the one named
  diagnostics.statsNoted = true;
  diagnostics.statsError = error;
}

void CheckDiagnostics() {
  StartOnce();
  const std::uint32_t now = platform::tick_count();
  EarnTokens(now);
  CheckLink(now);
  CheckSettings();
  CheckFirstSetting();
  CheckStatistics();
  CheckDate();
}
