#include "clocksync/clock_steering.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "clocksync/diagnostics/diagnostics.h"
#include "clocksync/discipline/clock_discipline.h"
#include "clocksync/discipline/left_rate.h"
#include "clocksync/discipline/rate_adjustment.h"
#include "clocksync/discipline/steered_rate.h"
#include "clocksync/records/event_log.h"
#include "clocksync/records/setting_stats.h"
#include "clocksync/settings/receiver_settings.h"
#include "clocksync/settings/state.h"
#include "clocksync/settings/steering_setting.h"
#include "clocksync/settings/time_service_role.h"
#include "clocksync/steered_minute.h"
#include "clocksync/steering_gate.h"
#include "clocksync/steering_lines.h"
#include "platform/clock.h"
#include "platform/clock_adjustment.h"
#include "platform/console.h"
#include "platform/error.h"

namespace {

constexpr double kUnitsPerSecond = 1e7;
constexpr std::size_t kLineSize = 200;
constexpr std::uint32_t kTimeServiceLookMs = 60000;

struct SteeringState {
  bool allowed = false;  // SteerClock=1 and nothing against it
  bool active = false;
  bool waitingForTimeService = false;  // it sets the clock: looked at every minute
  std::uint32_t timeServiceLookTick = 0;
  TimeServiceRole roleSaid = TimeServiceRole::kStopped;  // the case named last
  discipline::ClockDiscipline loop;
  std::uint32_t lastTick = 0;  // the steady count the loop's time is kept on
  double timeS = 0;
  SteeredMinute minute;  // the statistics row's
};

SteeringState steering;

// Console and log, one line each (a line of kLineSize and its line end).
void Say(const char* text) {
  char line[kLineSize + 1];
  std::snprintf(line, sizeof line, "%s\n", text);
  platform::write_stdout(line, static_cast<std::uint32_t>(std::strlen(line)));
  WriteLogLine(text);
}

// Seconds on the tick count, which setting the clock does not move; kept
// as a sum of differences so that the count's wrap does not matter. The
// rate given so far goes into the minute first; a minute cut by a gap (the
// PC asleep) is begun again, since nothing was kept through the gap.
double LoopTime(std::uint32_t tick) {
  const double sinceS = static_cast<std::uint32_t>(tick - steering.lastTick) / 1000.0;
  steering.timeS += sinceS;
  steering.lastTick = tick;
  if (sinceS > steering.loop.limits.gapS) StartMinute(steering.minute, steering.timeS);
  NoteRateUntil(steering.minute, steering.timeS,
                discipline::RateOfAdjustment(steering.loop.limits.increment, steering.loop.given));
  return steering.timeS;
}

// A step the clock refuses (Wine refuses any change of more than 0.5 s) is
// named once: the loop slews the error away from then on.
void StepClock(const discipline::Steering& step, const platform::SystemTime& gpsValue) {
  SteeringLine line;
  if (!platform::set_system_time(gpsValue)) {
    discipline::StepRefused(steering.loop, -step.stepS);
    DescribeStepRefused(steering.loop, step.stepS, platform::last_error(), line);
    Say(line);
    return;
  }
  programState.lastSyncTick = platform::tick_count();
  NoteStep(steering.minute, step.stepS);
  DescribeStep(steering.loop, step.stepS, step.afterGap, line);
  Say(line);
  NoteSteering(SteeringNote::kStepped, line);
}

void Apply(const discipline::Steering& s, const platform::SystemTime& gpsValue) {
  if (s.action == discipline::SteerAction::kStep) StepClock(s, gpsValue);
  if (s.action != discipline::SteerAction::kKeep) GiveClockRate(s.adjustment);
}

// The minute's row of the statistics file, from the measurements the loop
// took in it (outliers count for nothing), or the step made in it.
void NoteMinute(double timeS, double errorS, const platform::SystemTime& gpsValue,
                const char* text) {
  if (steering.loop.lastTakenS == timeS && steering.loop.lastErrorS == errorS) {
    NoteTaken(steering.minute, errorS);
  }
  if (!MinuteOver(steering.minute, timeS)) return;
  if (MinuteToWrite(steering.minute, timeS)) {
    SteeringFacts facts{};
    facts.minute.value = gpsValue;
    facts.minute.correctionUnits =
        std::llround(MinuteCorrectionS(steering.minute) * kUnitsPerSecond);
    facts.minute.preciseReading = platform::precise_system_time_available();
    facts.minute.ageMs = receiverSettings.timeOffsetMs;
    facts.minute.text = text;
    facts.ratePpm = MinuteRatePpm(steering.minute);
    std::uint32_t error = 0;
    if (!KeepSteeringRow(facts, error)) NoteStatisticsUnwritable(error);
  }
  StartMinute(steering.minute, timeS);
}

// Where Windows has no precise reading (Windows 7), the clock is read as it
// stood at its last tick: between 0 and a whole increment behind, half of it
// on the average, as the tick's phase wanders against the receiver's second.
// Steering on the bare reading would hold the clock that much behind.
double ReadingLagUnits() {
  if (platform::precise_system_time_available()) return 0;
  return steering.loop.limits.increment / 2.0;
}

// The clock's error the loop is given, in seconds.
double ErrorS(std::int64_t errorUnits) {
  return (errorUnits + ReadingLagUnits()) / kUnitsPerSecond;
}

// A refusal ends steering for the run.
void Refuse(const char* line) {
  Say(line);
  NoteSteering(SteeringNote::kRefused, line);
  steering.allowed = false;
}

// False when the service sets the clock: refused, and looked at every
// minute from now on. A case is named once, not again at the first setting.
bool TimeServiceLetsSteer() {
  SteeringLine line;
  const TimeServiceRole role = LookAtTimeService();
  const bool allowed = TimeServiceAllowsSteering(role, line);
  steering.timeServiceLookTick = platform::tick_count();
  if (line[0] != '\0' && role != steering.roleSaid) Say(line);
  steering.roleSaid = role;
  if (allowed) return true;
  NoteSteering(SteeringNote::kRefused, line);
  steering.waitingForTimeService = true;
  return false;
}

void RefuseRate(const char* what, std::uint32_t error) {
  char line[kLineSize];
  std::snprintf(line, sizeof line, "Clock steering refused: %s (error %lu)", what,
                static_cast<unsigned long>(error));
  Refuse(line);
}

// The clock's own rate, recorded and given, so that the steering begins from
// it and a death from now on leaves a rate the next start hands back.
bool TakeClockRate(std::uint32_t& increment) {
  platform::ClockAdjustment now{};
  if (!platform::get_clock_adjustment(now)) {
    RefuseRate("the clock's rate cannot be set", platform::last_error());
    return false;
  }
  SteeringLine line;
  if (!IncrementSteerable(now.increment, line)) {
    Refuse(line);
    return false;
  }
  std::uint32_t error = 0;
  switch (ClaimClockRate(now.increment, error)) {
    case RateClaim::kClaimed:
      break;
    case RateClaim::kNotRecorded:
      RefuseRate("the rate cannot be recorded for a later hand-back", error);
      return false;
    case RateClaim::kNotSet:
      RefuseRate("the clock's rate cannot be set", error);
      return false;
  }
  increment = now.increment;
  return true;
}

}  // namespace

void HandBackRateLeftBehind() {
  const LeftRate left = HandBackLeftRate();
  char line[kLineSize];
  if (!DescribeLeftRate(left, line, sizeof line)) return;
  Say(line);
  if (left.finding == LeftRateFinding::kHandedBack) {
    NoteSteering(SteeringNote::kRateLeftBehind, line);
  } else if (left.finding == LeftRateFinding::kNotHandedBack) {
    NoteSteering(SteeringNote::kRateNotHandedBack, line);
  }
}

// Looked at when the program starts, so that a refusal shows at once, and
// again when steering would start (the first setting may come much later).
void PrepareClockSteering() {
  steering = SteeringState{};
  ForgetClockRate();
  if (!SteeringWanted()) return;
  SteeringLine line;
  platform::ClockAdjustment now{};
  if (!WindowsSteersSmallRates(line) ||
      (platform::get_clock_adjustment(now) && !IncrementSteerable(now.increment, line))) {
    Refuse(line);
    return;
  }
  steering.allowed = true;
  TimeServiceLetsSteer();
}

bool ClockIsSteered() {
  return steering.active;
}

void StartClockSteering() {
  if (!steering.allowed || steering.active || steering.waitingForTimeService) return;
  if (!TimeServiceLetsSteer()) return;
  std::uint32_t increment = 0;
  if (!TakeClockRate(increment)) return;
  steering.loop = discipline::ClockDiscipline{};
  steering.loop.limits.increment = increment;
  steering.loop.given = increment;
  steering.lastTick = platform::tick_count();
  steering.timeS = 0;
  StartMinute(steering.minute, steering.timeS);
  steering.active = true;
  Say("Clock steering started");
}

void SteerClockFromGga(std::uint32_t seenTick, std::int64_t errorUnits,
                       const platform::SystemTime& gpsValue, const char* text) {
  const double timeS = LoopTime(seenTick);
  const double errorS = ErrorS(errorUnits);
  const discipline::Steering s = discipline::SteerClock(steering.loop, timeS, errorS);
  Apply(s, gpsValue);
  NoteMinute(timeS, errorS, gpsValue, text);
  SteeringLine line;
  if (s.lateLines) {
    DescribeLateLines(steering.loop, line);
    Say(line);
  }
  if (!s.justLocked) return;
  std::snprintf(line, sizeof line, "Clock steering locked: error %+.1f ms, rate %+.1f ppm",
                errorUnits / kUnitsPerSecond * 1000, steering.loop.frequencyPpm);
  Say(line);
  NoteSteering(SteeringNote::kLocked, line);
}

bool StartSteeringWithoutSetting(std::uint32_t seenTick, std::int64_t errorUnits,
                                 const platform::SystemTime& gpsValue, const char* text) {
  if (!steering.allowed || steering.active) return false;
  if (discipline::StepsAtStart(steering.loop.limits, ErrorS(errorUnits))) return false;
  StartClockSteering();
  if (!steering.active) return false;
  // The loop's time begins with this measurement, seen before the start.
  steering.lastTick = seenTick;
  SteerClockFromGga(seenTick, errorUnits, gpsValue, text);
  return true;
}

void NoteFirstSetting(std::int64_t correctionUnits) {
  const double stepS = correctionUnits / kUnitsPerSecond;
  if (!steering.active || stepS >= -steering.loop.limits.stepLimitS) return;
  SteeringLine line;
  DescribeStep(steering.loop, stepS, false, line);
  Say(line);
}

void KeepClockSteered() {
  if (!steering.active) return;
  const discipline::Steering s =
      discipline::SteerWithoutMeasurement(steering.loop, LoopTime(platform::tick_count()));
  Apply(s, platform::SystemTime{});
}

// The Windows Time service that begins to set the clock while it is steered
// would fight the loop: the rate is handed back at once. Once it no longer
// sets the clock, the next GGA sets the clock and steering starts again.
void LookAgainAtTimeService() {
  if (!steering.active && !steering.waitingForTimeService) return;
  if (platform::tick_count() - steering.timeServiceLookTick < kTimeServiceLookMs) return;
  steering.timeServiceLookTick = platform::tick_count();
  const TimeServiceRole role = LookAtTimeService();
  if (steering.active && role == TimeServiceRole::kSetsClock) {
    steering.active = false;
    steering.waitingForTimeService = true;
    HandClockRateBack(false);
    const char* line = "Clock steering released: the Windows Time service now sets the clock";
    Say(line);
    NoteSteering(SteeringNote::kReleased, line);
  } else if (steering.waitingForTimeService && role != TimeServiceRole::kSetsClock) {
    steering.waitingForTimeService = false;
    steering.allowed = true;
    programState.lastSyncTick = 0;
    const char* line =
        "Clock steering allowed again: the Windows Time service no longer sets the clock";
    Say(line);
    NoteSteering(SteeringNote::kResumed, line);
  }
}

void ReleaseClockSteering() {
  steering.active = false;
  if (HandClockRateBack(true)) Say("Clock steering released");
}

void ReleaseClockSteeringAtEnding(const char* why) {
  if (!HandClockRateBack(true)) return;
  char line[kLineSize];
  std::snprintf(line, sizeof line, "Clock steering released: %s", why);
  Say(line);
}
