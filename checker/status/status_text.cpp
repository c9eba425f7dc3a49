#include "checker/status/status_text.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "checker/console/print.h"
#include "checker/stats/stats_text.h"
#include "clocksync/link/date_rule.h"

namespace {

constexpr std::int64_t kDayMs = 86400000;

const char* ServiceWords(platform::ServiceState state) {
  switch (state) {
    case platform::ServiceState::kRunning:
      return "running";
    case platform::ServiceState::kStartPending:
      return "starting";
    case platform::ServiceState::kStopPending:
      return "stopping";
    case platform::ServiceState::kStopped:
      return "stopped";
    case platform::ServiceState::kNotInstalled:
      return "not installed";
    case platform::ServiceState::kUnknown:
      break;
  }
  return "its state cannot be read";
}

// "20 minutes ago"; a time after now (the clock set back since) says so.
struct AgeText {
  char text[80];
};
AgeText Age(std::int64_t nowMs, std::int64_t ms) {
  AgeText age{};
  char span[32];
  FormatDuration(nowMs >= ms ? nowMs - ms : ms - nowMs, span);
  std::snprintf(age.text, sizeof age.text, nowMs >= ms ? "%s ago" : "%s after the PC clock now",
                span);
  return age;
}

void ServiceLines(const Status& s) {
  Print("  service SvcTockwise: %s\n", ServiceWords(s.service));
  if (s.window && s.service != platform::ServiceState::kRunning) {
    Print("  Tockwise.exe: runs in a console window (by hand, not as the service)\n");
  }
}

void LogLine(const Status& s) {
  if (s.logPath[0] == '\0') {
    Print("  log: TockwiseCheck cannot tell the folder it runs from: name Tockwise.ini with\n");
    Print("  --ini PATH\n");
    return;
  }
  if (!s.logRead) {
    Print("  log: %.300s is not there or cannot be read (LogPath in Tockwise.ini names\n",
          s.logPath);
    Print("  its folder)\n");
    return;
  }
  const LogFacts& log = *s.log;
  const char* before = s.oldLogRead ? " (and Tockwise.old.log, which it continues)" : "";
  if (log.ended.known) {
    Print("  log: %.300s%s, Tockwise ended %s (Program shutdown)\n", s.logPath, before,
          ShowUtc(LogTimeMs(log, log.ended, s.logWrittenMs)).text);
  } else if (log.started.known) {
    Print("  log: %.300s%s, Tockwise started %s\n", s.logPath, before,
          ShowUtc(LogTimeMs(log, log.started, s.logWrittenMs)).text);
  } else {
    Print("  log: %.300s%s\n", s.logPath, before);
  }
}

void SettingLine(const Status& s) {
  if (!s.setKnown) {
    Print("  last setting: none known\n");
    return;
  }
  const UtcText at = ShowUtc(s.setMs);
  const AgeText age = Age(s.nowMs, s.setMs);
  if (s.correctionKnown) {
    Print("  last setting: %s, %s, correction %+.1f ms\n", at.text, age.text, s.correctionMs);
  } else {
    Print("  last setting: %s, %s (its correction: in the statistics file, Statistics=1)\n",
          at.text, age.text);
  }
}

void SteeringLines(const Status& s) {
  if (s.log != nullptr && s.log->steering) {
    const LogFacts& log = *s.log;
    if (log.locked) {
      Print("  steering (SteerClock=1): locked since %s (error %+.1f ms, rate %+.1f ppm then)\n",
            ShowUtc(LogTimeMs(log, log.lockedAt, s.logWrittenMs)).text, log.lockErrorMs,
            log.lockRatePpm);
    } else {
      Print("  steering (SteerClock=1): on, not locked yet\n");
    }
  }
  if (s.steeredKnown && (!s.setKnown || s.steeredMs >= s.setMs)) {
    Print("  last steered minute: %s, %s: error %+.0f ms, rate %+.1f ppm\n",
          ShowUtc(s.steeredMs).text, Age(s.nowMs, s.steeredMs).text, s.steerErrorMs,
          s.steerRatePpm);
  }
}

void DriftLines(const Status& s) {
  if (s.statsPath[0] == '\0') return;
  if (s.stats == nullptr) {
    Print("  statistics: %.300s is not there (Statistics=1 in Tockwise.ini keeps it)\n",
          s.statsPath);
    return;
  }
  Print("  statistics: %.300s, %d setting%s\n", s.statsPath, s.stats->count,
        s.stats->count == 1 ? "" : "s");
  if (s.summary == nullptr) return;
  const StatsSummary& d = *s.summary;
  // A steered clock's drift is in its rate, above; its settings are few.
  const bool steered = s.log != nullptr && s.log->steering;
  if (d.notHeld) {
    Print("  PC clock drift so far: not measurable: the clock does not keep the time it is set\n");
    Print("  to (another program sets it back?)\n");
  } else if (d.driftKnown) {
    Print("  PC clock drift so far: %+.2f ppm +/- %.2f ppm (it %s %.0f ms an hour)\n", d.driftPpm,
          d.driftUncertaintyPpm, d.driftPpm >= 0 ? "gains" : "loses", std::fabs(d.driftPpm) * 3.6);
  } else if (!steered) {
    Print(
        "  PC clock drift so far: unknown yet (no two settings whose corrections fit together)\n");
  }
}

// "problem now, since DATE" or "last problem, DATE", then the line itself.
void Quote(const char* what, const LogFacts& log, const LogProblem& problem,
           std::int64_t writtenMs) {
  Print("  %s %s: \"%s\"\n", what, ShowUtc(LogTimeMs(log, problem.at, writtenMs)).text,
        problem.text);
}

const LogProblem* LastNamed(const LogFacts& log) {
  switch (log.lastNamed) {
    case LogLineKind::kLinkProblem:
      return &log.link;
    case LogLineKind::kRefusal:
      return &log.refusal;
    case LogLineKind::kNamedOnce:
      return &log.once;
    default:
      return nullptr;
  }
}

// The problems going on now, then the last one named, when it is not one of
// them, with its end.
void ProblemLines(const Status& s) {
  if (s.log == nullptr) return;
  const LogFacts& log = *s.log;
  for (const LogProblem* problem : {&log.link, &log.refusal}) {
    if (problem->named && !problem->ended)
      Quote("problem now, since", log, *problem, s.logWrittenMs);
  }
  const LogProblem* last = LastNamed(log);
  if (last == nullptr) {
    Print("  problems: none named in the log\n");
    return;
  }
  if (last != &log.once && !last->ended) return;
  Quote("last problem,", log, *last, s.logWrittenMs);
  if (last == &log.once) {
    Print("    (named once: such a problem has no end line)\n");
  } else {
    Print("    ended %s: \"%s\"\n", ShowUtc(LogTimeMs(log, last->endedAt, s.logWrittenMs)).text,
          last->end);
  }
}

void VerdictLine(const Status& s) {
  char age[32];
  FormatDuration(s.nowMs > s.lastMs ? s.nowMs - s.lastMs : 0, age);
  const int interval = static_cast<int>(s.intervalMin);
  switch (s.verdict) {
    case StatusVerdict::kKept:
      if (s.steeredNow && !s.lastSteered) {
        Print("The clock is kept: it is steered (SteerClock=1) and no problem is named.\n");
      } else if (s.lastSteered) {
        Print("The clock is kept: steered %s ago (SteerClock=1).\n", age);
      } else {
        Print("The clock is kept: set %s ago, within twice GPSTSyncInterval=%d and 5 minutes.\n",
              age, interval);
      }
      return;
    case StatusVerdict::kNotHeld:
      Print("The clock is set, %s ago, but does not keep the time it is set to: another\n", age);
      Print("program sets it back (the problem above); stop it, then restart Tockwise.\n");
      return;
    case StatusVerdict::kStale:
      Print("The clock is not kept: last set %s ago, more than twice GPSTSyncInterval=%d and\n",
            age, interval);
      Print("5 minutes; the problem above, or Tockwise.log, says why.\n");
      return;
    case StatusVerdict::kNeverSet:
      Print("The clock has not been set: the problem above, or Tockwise.log, says why (the\n");
      Print("first setting comes within a minute of the start when all is well).\n");
      return;
    case StatusVerdict::kNotRunning:
      Print("Tockwise is not running: start its service (as administrator: net start\n");
      Print("SvcTockwise), or install it (install.cmd).\n");
      return;
  }
}

}  // namespace

UtcText ShowUtc(std::int64_t ms) {
  const std::int64_t day = (ms >= 0 ? ms : ms - (kDayMs - 1)) / kDayMs;
  const std::int64_t msOfDay = ms - day * kDayMs;
  const int second = static_cast<int>(msOfDay / 1000);
  UtcText text{};
  std::snprintf(text.text, sizeof text.text, "%s %02d:%02d:%02dZ", ShowDate(day).text,
                second / 3600, second / 60 % 60, second % 60);
  return text;
}

void PrintStatusHeading(std::int64_t nowMs) {
  Print("TockwiseCheck " TOCKWISE_VERSION ": Tockwise's status at %s, by the PC clock\n",
        ShowUtc(nowMs).text);
}

void PrintStatus(const Status& s) {
  ServiceLines(s);
  LogLine(s);
  SettingLine(s);
  SteeringLines(s);
  DriftLines(s);
  ProblemLines(s);
  VerdictLine(s);
}
