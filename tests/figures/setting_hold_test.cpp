// Settings that do not hold: another program puts the PC clock back to its
// own idea of the time soon after each of Tockwise's settings, so every
// correction comes out the same size again. Tockwise names it once in its
// log, and the report says so instead of a drift and intervals; a PC clock
// that drifts fast, but keeps what it is set to, is still measured.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/sim/sim.h"
#include "tests/figures/simulated_day.h"

namespace {

using figures::ClockCase;
using figures::Receiver;
using figures::SetBack;

constexpr char kNamed[] =
    "the clock does not keep the time it is set to: another program sets it back?";
constexpr char kReported[] = "  PC clock drift: not measurable: the clock does not keep the time";

// name, capture, baud, epochs a second, burst start, its wander, line feed
// jitter, USB latency timer, burst filled to (ms).
const Receiver kReceiver{"9600 bd, GGA after RMC/VTG", "neo-m8n.nmea", 9600, 1, 50, 0, 2, 0, 0};
const ClockCase kSteady{"+12 ppm, wander 3, precise", {12, 3, 86400, 15625, true}};
const ClockCase kFastDrift{"-300 ppm, precise", {-300, 0, 86400, 15625, true}};

int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

TEST(SettingsThatDoNotHold, NamedOnceInTheLogAndNoDriftReported) {
  const struct Row {
    const char* name;
    const ClockCase* clock;
    int intervalMin;
    double hours;
    SetBack setBack;
    bool notHeld;
  } rows[] = {
      {"put back 700 ms fast 0.3 s after each setting, GPSTSyncInterval=0",
       &kSteady,
       0,
       0.5,
       {300, 700},
       true},
      {"put back 450 ms slow 2 s after each setting, GPSTSyncInterval=10",
       &kSteady,
       10,
       1.0,
       {2000, -450},
       true},
      {"put back 2.5 s fast a minute after each setting, GPSTSyncInterval=60",
       &kSteady,
       60,
       4.5,
       {60000, 2500},
       true},
      // 180 ms a setting at 10 minutes: fast, but a drift all the same.
      {"a clock losing 300 ppm that keeps its settings, GPSTSyncInterval=10",
       &kFastDrift,
       10,
       2.0,
       {},
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    figures::StartDay(*row.clock);
    figures::KeepLog();
    const int offsetMs = static_cast<int>(std::lround(figures::TrueDelayMs(kReceiver)));
    const figures::DayRun run = figures::RunTockwise(kReceiver, row.intervalMin, offsetMs,
                                                     row.hours, true, false, row.setBack);
    ASSERT_GE(run.settings, 4);
    const std::string log = sim::read_whole_file(figures::kLogPath);
    const figures::Report report = figures::RunReport();
    if (!row.notHeld) {
      EXPECT_EQ(Count(log, kNamed), 0) << log.substr(0, 2000);
      ASSERT_TRUE(report.driftKnown) << report.text;
      EXPECT_LE(std::fabs(report.driftPpm - row.clock->model.driftPpm),
                std::max(report.uncertaintyPpm, 0.5))
          << report.text;
      continue;
    }
    EXPECT_EQ(Count(log, kNamed), 1) << log.substr(0, 2000);
    // A drift of thousands of ppm, or intervals fitted to it, would be made up.
    EXPECT_FALSE(report.driftKnown) << report.text;
    EXPECT_EQ(Count(report.text, kReported), 1) << report.text;
    for (int minutes : report.intervalMin) EXPECT_EQ(minutes, -1) << report.text;
    EXPECT_EQ(Count(report.text, "GPSTSyncInterval="), 0) << report.text;
  }
}

}  // namespace
