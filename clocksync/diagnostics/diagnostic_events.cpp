#include "clocksync/diagnostics/diagnostic_events.h"

#include "events/event_ids.h"

namespace {

std::uint32_t IdOf(Condition condition) {
  switch (condition) {
    case Condition::kLinkLost:
      return events::kLinkLost;
    case Condition::kOpenFailed:
      return events::kPortNotOpened;
    case Condition::kSetupFailed:
      return events::kPortNotSetUp;
    case Condition::kNoData:
      return events::kNoData;
    case Condition::kNoSentences:
      return events::kNoSentences;
    case Condition::kNoGga:
      return events::kNoGga;
    case Condition::kNoFix:
      return events::kNoFix;
    case Condition::kNone:
      break;
  }
  return 0;
}

}  // namespace

DiagnosticEvent ProblemEvent(Condition condition) {
  return DiagnosticEvent{IdOf(condition), platform::EventLevel::kWarning};
}

DiagnosticEvent RecoveryEvent(Condition condition) {
  return DiagnosticEvent{IdOf(condition) + events::kEndOffset, platform::EventLevel::kInformation};
}

DiagnosticEvent RefusalEvent() {
  return DiagnosticEvent{events::kSettingRefused, platform::EventLevel::kError};
}

DiagnosticEvent SettingAgainEvent() {
  return DiagnosticEvent{events::kSettingRefused + events::kEndOffset,
                         platform::EventLevel::kInformation};
}

DiagnosticEvent StatisticsEvent() {
  return DiagnosticEvent{events::kStatisticsUnwritable, platform::EventLevel::kWarning};
}

DiagnosticEvent SettingsWarningEvent() {
  return DiagnosticEvent{events::kSettingsWarning, platform::EventLevel::kWarning};
}

DiagnosticEvent FirstSettingEvent() {
  return DiagnosticEvent{events::kClockSet, platform::EventLevel::kInformation};
}

DiagnosticEvent DateEvent() {
  return DiagnosticEvent{events::kDateDiffers, platform::EventLevel::kWarning};
}

DiagnosticEvent SteeringEvent(SteeringNote note) {
  using platform::EventLevel;
  switch (note) {
    case SteeringNote::kRefused:
      return DiagnosticEvent{events::kSteeringRefused, EventLevel::kWarning};
    case SteeringNote::kStepped:
      return DiagnosticEvent{events::kClockStepped, EventLevel::kWarning};
    case SteeringNote::kLocked:
      return DiagnosticEvent{events::kClockStepped + events::kEndOffset, EventLevel::kInformation};
    case SteeringNote::kRateLeftBehind:
      return DiagnosticEvent{events::kRateLeftBehind, EventLevel::kWarning};
    case SteeringNote::kRateNotHandedBack:
      return DiagnosticEvent{events::kRateLeftBehind, EventLevel::kError};
    case SteeringNote::kReleased:
      return DiagnosticEvent{events::kSteeringReleased, EventLevel::kWarning};
    case SteeringNote::kResumed:
      break;
  }
  return DiagnosticEvent{events::kSteeringReleased + events::kEndOffset, EventLevel::kInformation};
}

bool SteeringProblem(SteeringNote note) {
  return note != SteeringNote::kLocked && note != SteeringNote::kResumed;
}
