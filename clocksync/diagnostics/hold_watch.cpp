#include "clocksync/diagnostics/hold_watch.h"

#include <cstdio>
#include <cstring>

#include "clocksync/diagnostics/diagnostic_lines.h"
#include "clocksync/diagnostics/setting_hold.h"
#include "clocksync/records/event_log.h"
#include "platform/console.h"

namespace {

struct HoldWatch {
  SettingHold hold;
  bool toConsole;
  bool named;
};

HoldWatch watch{};

// The usual suspects first: the line is read by someone who must find them.
void DescribeNotHeld(double correctionMs, double sinceMs, DiagnosticLine& line) {
  const double seconds = sinceMs / 1000;
  char since[32];
  if (seconds < 120) {
    std::snprintf(since, sizeof since, "%.0f s", seconds);
  } else {
    std::snprintf(since, sizeof since, "%.0f minutes", seconds / 60);
  }
  std::snprintf(line, sizeof line,
                "the clock does not keep the time it is set to: another program sets it back? "
                "%d settings in a row corrected it by far more than a PC clock drifts (the last "
                "by %+.0f ms after %s); look for a virtual machine's time sync, the Windows Time "
                "service, another time tool or a policy",
                kNotHeldInARow, correctionMs, since);
}

}  // namespace

void StartHoldWatch(bool toConsole) {
  watch = HoldWatch{};
  StartSettingHold(watch.hold);
  watch.toConsole = toConsole;
}

void WatchSettingHold(std::int64_t valueMs, double correctionMs) {
  const double sinceMs = static_cast<double>(valueMs - watch.hold.lastMs);
  if (!NoteSettingHold(watch.hold, valueMs, correctionMs) || watch.named) return;
  watch.named = true;
  DiagnosticLine line;
  DescribeNotHeld(correctionMs, sinceMs, line);
  WriteLogLine(line);
  if (!watch.toConsole) return;
  char shown[kDiagnosticLineSize + 1];
  std::snprintf(shown, sizeof shown, "%s\n", line);
  platform::write_stdout(shown, static_cast<std::uint32_t>(std::strlen(shown)));
}
