#include "tests/figures/figure_cases.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/sim/sim.h"

namespace figures {
namespace {

// clang-format off
// name, capture, baud, epochs a second, burst start, its wander, line feed
// jitter, USB latency timer, burst filled to (ms).
const Receiver kGgaFirst4800Usb{"4800 bd, GGA first, USB 16 ms", "bu353s4.nmea", 4800, 1, 60, 0, 3,
                                16, 0};
const Receiver kGgaAfterRmc9600{"9600 bd, GGA after RMC/VTG", "neo-m8n.nmea", 9600, 1, 50, 0, 2, 0, 0};
const Receiver kLate4800{"4800 bd, GGA after RMC, late burst", "sirfstarv-nmea.nmea", 4800, 1, 300,
                         0, 4, 0, 0};
const Receiver kFast115200{"115200 bd, 5 Hz, USB 1 ms", "sirfstarv-nmea.nmea", 115200, 5, 40, 0,
                           2, 1, 0};
const Receiver kTen115200{"115200 bd, 10 Hz", "bu353s4.nmea", 115200, 10, 30, 0, 2, 0, 0};
const Receiver kFull4800{"4800 bd, a nearly full second", "bu353s4.nmea", 4800, 1, 10, 15, 2, 0,
                         965};

// name, drift ppm, wander ppm, wander period s, tick us, precise reading.
const ClockCase kSteady{"+12 ppm, wander 3, precise", {12, 3, 86400, 15625, true}};
const ClockCase kStill{"0 ppm, precise", {0, 0, 86400, 15625, true}};
const ClockCase kSlow{"-41 ppm, wander 3, precise", {-41, 3, 86400, 15625, true}};
const ClockCase kCoarse{"-25 ppm, wander 3, tick only", {-25, 3, 86400, 15625, false}};
// clang-format on

// Tockwise on the offline route sets the clock every minute, so that each
// setting's error is seen.
constexpr int kRouteIntervalMin = 1;
// Each suggested interval run for as long again, stepping: its worst true
// error (-1: none suggested).
void FollowIntervals(const Receiver& receiver, const Report& report, int offsetMs, double hours,
                     double (&worstErrorMs)[3]) {
  for (int i = 0; i < 3; ++i) {
    worstErrorMs[i] = -1;
    if (report.intervalMin[i] < 0) continue;
    worstErrorMs[i] =
        RunTockwise(receiver, report.intervalMin[i], offsetMs, hours, false).worstErrorMs;
  }
}

// " 10 ms: 8 min (7.9)  100 ms: ..." for the tables.
void IntervalsText(const Report& report, const double (&worstErrorMs)[3], char (&text)[120]) {
  text[0] = '\0';
  for (int i = 0; i < 3; ++i) {
    const std::size_t used = std::strlen(text);
    if (report.intervalMin[i] < 0) {
      std::snprintf(text + used, sizeof text - used, " %4d ms: -", kLimitsMs[i]);
    } else {
      std::snprintf(text + used, sizeof text - used, " %4d ms: %d min (%.1f)", kLimitsMs[i],
                    report.intervalMin[i], worstErrorMs[i]);
    }
  }
}

}  // namespace

const std::vector<DayCase>& DayCases() {
  static const std::vector<DayCase> cases{
      {&kGgaAfterRmc9600, &kStill, 0},   {&kGgaAfterRmc9600, &kSteady, 0},
      {&kGgaFirst4800Usb, &kSteady, 1},  {&kGgaFirst4800Usb, &kSlow, 10},
      {&kLate4800, &kSlow, 60},          {&kFast115200, &kSteady, 1},
      {&kTen115200, &kSlow, 10},         {&kFull4800, &kSteady, 0},
      {&kGgaAfterRmc9600, &kCoarse, 60}, {&kGgaFirst4800Usb, &kCoarse, 10},
  };
  return cases;
}

// The PC clock right, 30 s off, or 0.6 s fast and taken as right (as a user
// who says the PC gets its time from a network has made sure it is); with
// --offline, the burst's figure whatever the clock. A receiver whose bytes
// nearly fill its second has a quiet gap before one burst in three: too few
// in the default 10 s, enough in 30.
// A PC restarted every hour whose clock gains 50 ppm (the weekly restart of a
// fleet, shortened): the settings at each start find the clock right, the
// steering having kept it. One started 200 ms ahead writes steered minutes
// only; one put 2 s ahead by hand is stepped.
const std::vector<SteeredCase>& SteeredCases() {
  static const ClockCase kFast{"+50 ppm, wander 3, precise", {50, 3, 86400, 15625, true}};
  static const std::vector<SteeredCase> cases{
      {"restarted every hour", &kGgaFirst4800Usb, &kFast, 10, 3, -300, 0, 0},
      {"started 200 ms ahead", &kGgaAfterRmc9600, &kSlow, 60, 1, 200, 0, 0},
      {"put 2 s ahead by hand", &kFast115200, &kSteady, 60, 1, -300, 1.5, 2000},
      {"read with the tick", &kGgaAfterRmc9600, &kCoarse, 60, 1, -300, 0, 0},
  };
  return cases;
}

// A receiver whose bursts are too seldom timed cannot show a PC clock that is
// less than a second fast: that case is left out (TockwiseCheck trusts the
// clock and says that the burst could not be timed).
const std::vector<CheckCase>& CheckCases() {
  static const std::vector<CheckCase> cases{
      {&kGgaFirst4800Usb, &kSteady, 0, false, 0, false},
      {&kGgaFirst4800Usb, &kSteady, -30000, false, 0, false},
      {&kGgaFirst4800Usb, &kSteady, 600, false, 0, false},
      {&kGgaFirst4800Usb, &kSteady, 600, true, 0, false},
      {&kGgaAfterRmc9600, &kSteady, 0, false, 0, false},
      {&kGgaAfterRmc9600, &kSteady, 30000, false, 0, false},
      {&kGgaAfterRmc9600, &kSteady, 600, false, 0, false},
      {&kGgaAfterRmc9600, &kSteady, -600, true, 0, false},
      {&kLate4800, &kSteady, 0, true, 0, false},
      {&kLate4800, &kSteady, 0, false, 0, false},
      {&kFast115200, &kSteady, 0, false, 0, false},
      {&kFast115200, &kSteady, -30000, false, 0, false},
      {&kFast115200, &kSteady, 600, false, 0, false},
      {&kTen115200, &kSteady, 0, false, 0, false},
      {&kTen115200, &kSteady, 600, false, 0, false},
      {&kTen115200, &kSteady, 600, true, 0, false},
      {&kFull4800, &kSteady, 0, false, 0, true},
      {&kFull4800, &kSteady, -30000, false, 0, true},
      {&kFull4800, &kSteady, 0, true, 0, true},
      {&kFull4800, &kSteady, -30000, false, 30, false},
      {&kFull4800, &kSteady, 0, true, 30, false},
      {&kFull4800, &kSteady, 400, true, 30, false},
  };
  return cases;
}

// A PC clock set by hand anywhere within a second of the truth, fast or slow.
const std::vector<OfflineCase>& OfflineCases() {
  static const std::vector<OfflineCase> cases{
      {&kGgaFirst4800Usb, -950}, {&kGgaFirst4800Usb, 950}, {&kGgaAfterRmc9600, -300},
      {&kGgaAfterRmc9600, 600},  {&kLate4800, 120},        {&kLate4800, -600},
      {&kFast115200, 950},       {&kFast115200, -100},     {&kTen115200, 400},
      {&kTen115200, -950},
  };
  return cases;
}

// PC clocks far off either way, and one read in 15.6 ms steps (Windows 7).
const std::vector<ServerCheckCase>& ServerCheckCases() {
  static const std::vector<ServerCheckCase> cases{
      {&kGgaFirst4800Usb, &kSteady, 400}, {&kGgaAfterRmc9600, &kSteady, -30000},
      {&kFast115200, &kSteady, 600},      {&kTen115200, &kSteady, -600},
      {&kGgaAfterRmc9600, &kCoarse, 400},
  };
  return cases;
}

double LatestBurstStartMs(const Receiver& receiver) {
  return receiver.burstStartMs + receiver.startWanderMs + receiver.jitterMs + receiver.usbLatencyMs;
}

DayRow MeasureDay(const DayCase& day, double hours) {
  DayRow row{};
  row.day = day;
  row.trueDelayMs = TrueDelayMs(*day.receiver);
  const int offsetMs = static_cast<int>(std::lround(row.trueDelayMs));
  StartDay(*day.clock);
  const DayRun run = RunTockwise(*day.receiver, day.intervalMin, offsetMs, hours, true);
  row.report = RunReport();
  row.settingsReported = row.report.settings;
  const int first = run.settings - row.report.settings;
  if (first >= 0 && run.settings > 1) {
    row.trueDriftPpm = TrueMeanDriftPpm(run.setAtUs[first], run.setAtUs.back());
  }
  FollowIntervals(*day.receiver, row.report, offsetMs, hours, row.worstErrorMs);
  return row;
}

SteeredDayRow MeasureSteeredDay(const SteeredCase& day, double hours) {
  SteeredDayRow row{};
  row.day = day;
  row.trueDelayMs = TrueDelayMs(*day.receiver);
  const int offsetMs = static_cast<int>(std::lround(row.trueDelayMs));
  StartDay(*day.clock);
  SetPcClockOff(day.startOffMs);
  if (day.jumpAtHours > 0) {
    const int jumpMs = day.jumpMs;
    sim::schedule_at_us(static_cast<std::uint64_t>(day.jumpAtHours * 3600e6),
                        [jumpMs] { SetPcClockOff(jumpMs); });
  }
  const std::uint64_t fromUs = sim::now_us();
  for (int i = 0; i < day.runs; ++i) {
    RunTockwise(*day.receiver, day.intervalMin, offsetMs, hours / day.runs, true, true);
  }
  row.trueDriftPpm = TrueMeanDriftPpm(fromUs, sim::now_us());
  row.report = RunReport();
  FollowIntervals(*day.receiver, row.report, offsetMs, hours, row.worstErrorMs);
  return row;
}

std::string SteeredLine(const SteeredDayRow& row) {
  char text[400];
  char intervals[120];
  IntervalsText(row.report, row.worstErrorMs, intervals);
  std::snprintf(text, sizeof text, "| %s | %s | %s | %+.2f +/- %.2f | %+.2f |%s |",
                row.day.receiver->name, row.day.clock->name, row.day.name, row.report.driftPpm,
                row.report.uncertaintyPpm, row.trueDriftPpm, intervals);
  return text;
}

CheckRow MeasureCheck(const CheckCase& check) {
  CheckRow row{};
  row.check = check;
  row.trueDelayMs = TrueDelayMs(*check.receiver);
  std::vector<std::string> arguments;
  if (check.offline) arguments.push_back("--offline");
  if (check.seconds > 0) {
    arguments.push_back("--seconds");
    arguments.push_back(std::to_string(check.seconds));
  }
  row.run = RunCheckOn(*check.receiver, *check.clock, check.pcClockMs, arguments);
  return row;
}

CheckRow MeasureServerCheck(const ServerCheckCase& check) {
  CheckRow row{};
  row.check = CheckCase{check.receiver, check.clock, check.pcClockMs, false, 0, false};
  row.trueDelayMs = TrueDelayMs(*check.receiver);
  row.run = RunCheckOn(*check.receiver, *check.clock, check.pcClockMs,
                       {"--ntp", kTimeServerName, "--write", "--ini", DayIniPath()});
  return row;
}

OfflineRow MeasureOfflineRoute(const OfflineCase& route, double hours) {
  OfflineRow row{};
  row.route = route;
  row.trueDelayMs = TrueDelayMs(*route.receiver);
  row.offsetMs = -1;
  const CheckRun check = RunCheckOn(*route.receiver, kSteady, route.pcClockMs,
                                    {"--offline", "--write", "--ini", DayIniPath()});
  if (!check.offsetGiven) return row;
  row.offsetMs = OffsetInDayIni();
  row.run = RunTockwise(*route.receiver, kRouteIntervalMin, row.offsetMs, hours, false);
  return row;
}

std::string DayLine(const DayRow& row) {
  char text[400];
  char intervals[120];
  IntervalsText(row.report, row.worstErrorMs, intervals);
  std::snprintf(text, sizeof text, "| %s | %s | %d | %d | %+.2f +/- %.2f | %+.2f |%s |",
                row.day.receiver->name, row.day.clock->name, row.day.intervalMin,
                row.settingsReported, row.report.driftPpm, row.report.uncertaintyPpm,
                row.trueDriftPpm, intervals);
  return text;
}

std::string CheckLine(const CheckRow& row) {
  char text[300];
  char given[24] = "none";
  if (row.run.offsetGiven) std::snprintf(given, sizeof given, "%d", row.run.offsetMs);
  char how[40] = "";
  if (row.check.offline) std::snprintf(how, sizeof how, " --offline");
  if (row.check.seconds > 0) {
    std::snprintf(how + std::strlen(how), sizeof how - std::strlen(how), " --seconds %d",
                  row.check.seconds);
  }
  std::snprintf(text, sizeof text, "| %s | %+d ms |%s | %s | %.0f |", row.check.receiver->name,
                row.check.pcClockMs, how, given, row.trueDelayMs);
  return text;
}

std::string ServerCheckLine(const CheckRow& row) {
  char text[300];
  char written[24] = "none";
  if (row.run.offsetGiven) std::snprintf(written, sizeof written, "%d", OffsetInDayIni());
  std::snprintf(text, sizeof text, "| %s | %s | %+d ms | %s | %.0f |", row.check.receiver->name,
                row.check.clock->name, row.check.pcClockMs, written, row.trueDelayMs);
  return text;
}

std::string OfflineLine(const OfflineRow& row) {
  char text[300];
  std::snprintf(text, sizeof text, "| %s | %+d ms | %d | %.0f | %+.1f to %+.1f (%d settings) |",
                row.route.receiver->name, row.route.pcClockMs, row.offsetMs, row.trueDelayMs,
                row.run.setErrorMinMs, row.run.setErrorMaxMs, row.run.settings);
  return text;
}

}  // namespace figures
