// Every kind of line Tockwise writes to its log, as its writers word it, is
// classed as TockwiseCheck --status reads it: a problem line that changes its
// words fails here before the status loses sight of it.
#include "clocksync/diagnostics/log_line_kind.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "clocksync/diagnostics/date_lines.h"
#include "clocksync/diagnostics/diagnostic_lines.h"
#include "clocksync/records/event_log.h"
#include "clocksync/settings/receiver_settings.h"
#include "clocksync/settings/settings_warning.h"
#include "clocksync/settings/state.h"
#include "platform/sim/sim.h"
#include "tests/clocksync/test_support.h"

namespace {

using Kind = LogLineKind;

void Add(WatchList& list, const char* item) {
  std::strncpy(list.items[list.count++], item, 2);
}

std::string ProblemLine(Condition condition, std::uint32_t error, const char* step,
                        const std::function<void(ReceiverWatch&)>& seen = nullptr) {
  ReceiverWatch watch{};
  if (seen) seen(watch);
  DiagnosticLine line;
  DescribeProblem(Problem{condition, error, step}, watch, line);
  return line;
}

std::string RecoveryLine(Condition condition) {
  DiagnosticLine line;
  DescribeRecovery(Problem{condition, 0, ""}, line);
  return line;
}

std::string Line(const std::function<void(DiagnosticLine&)>& describe) {
  DiagnosticLine line;
  describe(line);
  return line;
}

std::string Warning(const std::function<void()>& warn) {
  ForgetSettingsWarnings();
  warn();
  return SettingsWarningText(0);
}

TEST(LogLineKind, EveryWritersLineIsClassed) {
  sim::reset();
  test::ResetProgramState();
  programState.portIndex = 2;
  programState.baudRate = 4800;
  receiverSettings = ReceiverSettings{};
  ParseTalkers("GP", receiverSettings);
  ParseFixQualities("1", receiverSettings);
  const NmeaDate sent{2007, 4, 29, 0, "RMC"};
  const struct Row {
    std::string line;
    Kind kind;
  } rows[] = {
      {"Program startup", Kind::kStartup},
      {kLogContinued, Kind::kContinued},
      {"Program shutdown", Kind::kShutdown},
      {"System time synchronized at 12:35:19z (GPGGA,123519,4807.038,N,*47)", Kind::kSetting},
      {ProblemLine(Condition::kLinkLost, 22, ""), Kind::kLinkProblem},
      {ProblemLine(Condition::kLinkLost, 995, ""), Kind::kLinkProblem},
      {ProblemLine(Condition::kOpenFailed, 2, ""), Kind::kLinkProblem},
      {ProblemLine(Condition::kOpenFailed, 5, ""), Kind::kLinkProblem},
      {ProblemLine(Condition::kOpenFailed, 32, ""), Kind::kLinkProblem},
      {ProblemLine(Condition::kOpenFailed, 1167, ""), Kind::kLinkProblem},
      {ProblemLine(Condition::kSetupFailed, 87, "SetCommState"), Kind::kLinkProblem},
      {ProblemLine(Condition::kSetupFailed, 31, "GetCommState"), Kind::kLinkProblem},
      {ProblemLine(Condition::kNoData, 0, ""), Kind::kLinkProblem},
      {ProblemLine(Condition::kNoSentences, 0, ""), Kind::kLinkProblem},
      {ProblemLine(Condition::kNoGga, 0, ""), Kind::kLinkProblem},
      {ProblemLine(Condition::kNoGga, 0, "", [](ReceiverWatch& w) { w.badGgaSeen = true; }),
       Kind::kLinkProblem},
      {ProblemLine(Condition::kNoGga, 0, "",
                   [](ReceiverWatch& w) {
                     Add(w.otherTalkers, "GN");
                     Add(w.otherTalkers, "GL");
                   }),
       Kind::kLinkProblem},
      {ProblemLine(Condition::kNoFix, 0, ""), Kind::kLinkProblem},
      {ProblemLine(Condition::kNoFix, 0, "", [](ReceiverWatch& w) { Add(w.qualities, "2"); }),
       Kind::kLinkProblem},
      {ProblemLine(Condition::kNoFix, 0, "", [](ReceiverWatch& w) { Add(w.qualities, "6"); }),
       Kind::kLinkProblem},
      {RecoveryLine(Condition::kLinkLost), Kind::kLinkEnd},
      {RecoveryLine(Condition::kOpenFailed), Kind::kLinkEnd},
      {RecoveryLine(Condition::kSetupFailed), Kind::kLinkEnd},
      {RecoveryLine(Condition::kNoData), Kind::kLinkEnd},
      {RecoveryLine(Condition::kNoSentences), Kind::kLinkEnd},
      {RecoveryLine(Condition::kNoGga), Kind::kLinkEnd},
      {RecoveryLine(Condition::kNoFix), Kind::kLinkEnd},
      {Line([](DiagnosticLine& l) { DescribeRefusal(1314, l); }), Kind::kRefusal},
      {Line([](DiagnosticLine& l) { DescribeRefusal(5, l); }), Kind::kRefusal},
      {Line([](DiagnosticLine& l) { DescribeSettingAgain(l); }), Kind::kSetAgain},
      {Line([](DiagnosticLine& l) { DescribeStatisticsUnwritable("D:\\x.csv", 5, l); }),
       Kind::kNamedOnce},
      {Line([](DiagnosticLine& l) { DescribeDateApart(20000, 20365, "RMC", 365, false, l); }),
       Kind::kNamedOnce},
      {Line([](DiagnosticLine& l) { DescribeDateApart(20000, 19999, "ZDA", -1, true, l); }),
       Kind::kNamedOnce},
      {Line([&](DiagnosticLine& l) { DescribeDateMoved(sent, 20800, 1, 20790, l); }),
       Kind::kNamedOnce},
      {Line([&](DiagnosticLine& l) { DescribeDateRefused(sent, 5000, l); }), Kind::kNamedOnce},
      {Warning([] { WarnBadSetting("GPSTalkers", "GP;GN", "two letters", "GP"); }),
       Kind::kNamedOnce},
      {Warning([] { WarnBadArgument("the interval", "-1", "minutes", "60"); }), Kind::kNamedOnce},
      // The steering's and the hold watch's own tests read these from the log.
      {"Clock steering refused: the clock's rate cannot be set (error 1314)", Kind::kNamedOnce},
      {"Clock stepped by -2000 ms: beyond the steering limit of 500 ms", Kind::kNamedOnce},
      {"the clock does not keep the time it is set to: another program sets it back? 3 settings",
       Kind::kNotHeld},
      {"Clock steering started", Kind::kSteeringStarted},
      {"Clock steering locked: error +0.4 ms, rate -12.3 ppm", Kind::kSteeringLocked},
      {"Clock steering released", Kind::kSteeringReleased},
      {"Clock steering released: Ctrl+C", Kind::kSteeringReleased},
      {"Clock steering released: the Windows Time service now sets the clock",
       Kind::kSteeringReleased},
      {"Clock steering allowed again: the Windows Time service no longer sets the clock",
       Kind::kOther},
      {"Clock steering goes on: the Windows Time service runs but does not set the clock (its "
       "time client is off)",
       Kind::kOther},
      {"Clock step by -2000 ms refused (error 1314): the error is slewed away instead, at up to "
       "500 ppm",
       Kind::kNamedOnce},
      {"Clock steering: the receiver's lines come late (30 in a row, 112 to 871 ms); the learned "
       "rate is kept, and only lines on time count",
       Kind::kNamedOnce},
      {"Clock stepped by +300 ms: behind after a gap of 28801 s (the PC asleep, or Tockwise held "
       "up)",
       Kind::kOther},
      {"Clock rate left by an earlier run handed back (+64.0 ppm)", Kind::kNamedOnce},
      {"Clock rate left by an earlier run could not be handed back (error 1314)", Kind::kNamedOnce},
      {"Clock rate left alone: another program set it (-256.0 ppm) after an earlier run steered",
       Kind::kNamedOnce},
      {"the receiver's date 1979-12-31 (ZDA) is before GPS time began (1980-01-06): it is not "
       "used; check the receiver",
       Kind::kNamedOnce},
      {"the receiver's time jumps back and forth (by -18.0 s now, within a minute of the last "
       "jump): Tockwise follows it at most once a minute; check the receiver",
       Kind::kNamedOnce},
      {"the receiver's time jumped by +18.0 s: the clock is set at once, not after "
       "GPSTSyncInterval",
       Kind::kOther},
      {"", Kind::kOther},
      {"COM3 is open, or so", Kind::kOther},
      {"Program startup and more", Kind::kOther},
      {std::string(5000, '*'), Kind::kOther},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line.substr(0, 120));
    EXPECT_EQ(static_cast<int>(ClassifyLogLine(row.line.c_str())), static_cast<int>(row.kind));
  }
}

}  // namespace
