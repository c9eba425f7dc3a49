#include "clocksync/console_endings.h"

#include <atomic>

#include "clocksync/clock_steering.h"

namespace {

std::atomic<bool> forService{false};

// On a thread of its own, while the main thread may be steering: only the
// rate's hand-back, which is locked against it, and one log line.
bool OnConsoleControl(platform::ConsoleControl control) {
  if (control == platform::ConsoleControl::kLogoff && forService) return true;
  ReleaseClockSteeringAtEnding(EndingReason(control));
  return false;
}

}  // namespace

const char* EndingReason(platform::ConsoleControl control) {
  switch (control) {
    case platform::ConsoleControl::kCtrlC:
      return "Ctrl+C";
    case platform::ConsoleControl::kCtrlBreak:
      return "Ctrl+Break";
    case platform::ConsoleControl::kClose:
      return "the console window is closing";
    case platform::ConsoleControl::kLogoff:
      return "the user is logging off";
    case platform::ConsoleControl::kShutdown:
      break;
  }
  return "Windows is shutting down";
}

void ListenForConsoleEndings(bool serviceMode) {
  forService = serviceMode;
  platform::set_console_control_handler(OnConsoleControl);
}
