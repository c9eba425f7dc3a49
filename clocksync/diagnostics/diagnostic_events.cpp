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
