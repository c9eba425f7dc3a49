// Which event of the Windows Event Log a diagnostic line is, in service mode.
#pragma once

#include <cstdint>

#include "clocksync/diagnostics/diagnostic_lines.h"
#include "platform/windows_event_log.h"

struct DiagnosticEvent {
  std::uint32_t id;
  platform::EventLevel level;
};

// The first line of a problem: a warning with the condition's own id.
DiagnosticEvent ProblemEvent(Condition condition);
// Its end line: information, 100 above the problem's id.
DiagnosticEvent RecoveryEvent(Condition condition);
// Windows refused a setting (an error), and the clock is set again.
DiagnosticEvent RefusalEvent();
DiagnosticEvent SettingAgainEvent();
// The statistics file cannot be written (a warning; it has no end line).
DiagnosticEvent StatisticsEvent();
// A settings warning (no end line).
DiagnosticEvent SettingsWarningEvent();
// The first setting after a start or a problem (information).
DiagnosticEvent FirstSettingEvent();
// The receiver's date: apart from the PC's, moved or refused (a warning).
DiagnosticEvent DateEvent();

// What clock steering tells the Event Log: its problems (warnings; a rate
// that could not be handed back an error) and their ends (information).
enum class SteeringNote {
  kRefused,
  kStepped,
  kLocked,  // the end of a step
  kRateLeftBehind,
  kRateNotHandedBack,
  kReleased,  // for the Windows Time service
  kResumed,   // its end
};
DiagnosticEvent SteeringEvent(SteeringNote note);
// Whether the note is a problem, after which the next setting or steered
// measurement is announced (event 111).
bool SteeringProblem(SteeringNote note);
