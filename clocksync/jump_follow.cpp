#include "clocksync/jump_follow.h"

#include <cstdio>
#include <cstring>

#include "clocksync/diagnostics/jump_lines.h"
#include "clocksync/records/event_log.h"
#include "clocksync/settings/state.h"
#include "platform/console.h"

namespace {

JumpWatch jumpWatch;  // zero-initialised: nothing seen

// A line of its own, on the console and in the log, as the setting's.
void Say(const DiagnosticLine& line) {
  char shown[kDiagnosticLineSize + 1];
  const int length = std::snprintf(shown, sizeof shown, "%s\n", line);
  if (length > 0) platform::write_stdout(shown, static_cast<std::uint32_t>(std::strlen(shown)));
  WriteLogLine(line);
}

void SayWhy(const JumpVerdict& jump) {
  DiagnosticLine line;
  if (jump.kind == JumpKind::kReceiver) {
    DescribeReceiverJump(jump.stepUnits, line);
  } else if (jump.kind == JumpKind::kPcClock) {
    DescribePcClockMove(jump.stepUnits, line);
  } else {
    DescribeApartAfterGap(jump.stepUnits, jump.gapMs, line);
  }
  Say(line);
}

}  // namespace

// Before the first setting every GGA sets the clock anyway.
bool FollowsJump(const GgaReading& gga, bool setsAnyway) {
  if (programState.lastSyncTick == 0) return false;
  const JumpVerdict jump = WatchGga(jumpWatch, gga, setsAnyway);
  if (jump.backAndForth) {
    DiagnosticLine line;
    DescribeBackAndForth(jump.stepUnits, line);
    Say(line);
  }
  if (!jump.follow) return false;
  SayWhy(jump);
  NoteJumpFollowed(jumpWatch, gga);
  return true;
}

void ForgetClockJumps() {
  ForgetJumps(jumpWatch);
}

void NoteSettingForJumps(const GgaReading& gga, std::int64_t setUnits) {
  NoteClockSet(jumpWatch, gga, setUnits);
}
