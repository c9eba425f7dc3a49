// TockwiseCheck --status against real runs of Tockwise in the simulation:
// its log and statistics file as Tockwise writes them, asked while it runs
// (or after it ended), and what the status says held against the truth the
// simulation knows: the last setting's time and correction, the drift, the
// steering's error and rate, and the exit code a monitoring script reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "checker/run_check.h"
#include "clocksync/driver.h"
#include "clocksync/keyboard.h"
#include "clocksync/link/date_rule.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_serial.h"
#include "platform/sim/sim_service_control.h"
#include "platform/sim/sim_time_rights.h"
#include "tests/clocksync/test_support.h"

namespace {

constexpr char kIni[] = "C:\\sim\\Tockwise.ini";
constexpr char kFlag[] = "C:\\sim\\Shutdown.flg";
constexpr std::uint64_t kSecondUs = 1000000;
constexpr std::uint64_t kLineFeedAfterUs = 296000;  // GPSTimeOffsetMs=296
constexpr std::int64_t kUnixEpochUnits = 116444736000000000;

struct Probe {
  int exitCode = -1;
  std::string text;
  std::uint64_t nowUnits = 0;  // the PC clock when asked
  sim::TimeSet lastSet{};      // the last setting made before it
};

Probe AskStatus() {
  Probe probe;
  probe.nowUnits = sim::utc_100ns();
  probe.lastSet = sim::last_time_set();
  const std::size_t before = sim::stdout_text().size();
  char program[] = "TockwiseCheck.exe";
  char status[] = "--status";
  char* argv[] = {program, status, nullptr};
  probe.exitCode = RunCheck(2, argv);
  probe.text = sim::stdout_text().substr(before);
  return probe;
}

double UnitsToUnixMs(std::uint64_t units) {
  return static_cast<double>(static_cast<std::int64_t>(units) - kUnixEpochUnits) / 1e4;
}

// "YYYY-MM-DD HH:MM:SSZ" after `label` as ms since 1970; NaN when missing.
double TimeAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  int year, month, day, hour, minute, second;
  if (at == std::string::npos || std::sscanf(text.c_str() + at + label.size(), "%d-%d-%d %d:%d:%dZ",
                                             &year, &month, &day, &hour, &minute, &second) != 6) {
    return NAN;
  }
  return static_cast<double>(DayNumber(year, month, day) * 86400000 +
                             ((hour * 60 + minute) * 60 + second) * 1000);
}

// The number after `label`; NaN when missing.
double NumberAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  double value = NAN;
  if (at != std::string::npos) std::sscanf(text.c_str() + at + label.size(), "%lf", &value);
  return value;
}

struct Row {
  const char* name;
  const char* keys;  // Tockwise.ini's [Tockwise] lines
  int startSecondOfDay;
  sim::PcClock clock;
  std::function<void()> arrange;  // the receiver, and what befalls it
  int runS;                       // then the flag file
  bool asService;                 // SvcTockwise runs it; otherwise by hand, in a window
  int askAtS;
  int exitCode;
  std::vector<std::string> says;  // what the status prints, in part
};

// A GGA for each second from fromS to toS of the run (stamped with the time of
// day that second is, past midnight the next day's), sent on COM1 at 4800 bd
// so that its line feed comes kLineFeedAfterUs after its second.
void Gga(int startSecondOfDay, int fromS, int toS, const char* quality = "1") {
  for (int k = fromS; k < toS; ++k) {
    const int s = (startSecondOfDay + k) % 86400;
    char body[96];
    std::snprintf(body, sizeof body,
                  "GPGGA,%02d%02d%02d,4807.038,N,01131.000,E,%s,08,0.9,545.4,M,46.9,M,,", s / 3600,
                  s / 60 % 60, s % 60, quality);
    const std::string text = "$" + test::WithChecksum(body) + "\r\n";
    const std::uint64_t byteUs = sim::byte_time_us(4800);
    sim::feed_bytes(1, text, k * kSecondUs + kLineFeedAfterUs - (text.size() - 1) * byteUs, byteUs);
  }
}

// Another program (a virtual machine's time sync) puts the clock back 700 ms
// fast 300 ms after each second's setting.
void SetBackAfterEachSetting(int seconds) {
  for (int k = 1; k < seconds; ++k) {
    sim::schedule_at_us(k * kSecondUs + kLineFeedAfterUs + 300000, [] {
      const sim::TimeSet set = sim::last_time_set();
      if (set.atUs == 0 || sim::now_us() - set.atUs > 500000) return;
      const std::uint64_t units = set.valueUnits + (sim::now_us() - set.atUs) * 10 + 7000000;
      platform::SystemTime time{};
      platform::file_time_to_system_time(
          platform::FileTime{static_cast<std::uint32_t>(units),
                             static_cast<std::uint32_t>(units >> 32)},
          time);
      sim::set_utc(time);
    });
  }
}

Probe RunAndAsk(const Row& row) {
  sim::reset();
  test::ResetProgramState();
  ForgetConsoleSetUp();
  sim::set_current_directory("C:\\sim");
  sim::write_whole_file(kIni, std::string("[Tockwise]\r\n") + row.keys);
  const int s = row.startSecondOfDay;
  sim::set_utc(test::Time(2026, 12, 14, s / 3600, s / 60 % 60, s % 60, 0));
  sim::set_pc_clock(row.clock);
  sim::add_serial_port(1);
  row.arrange();
  const int window = row.asService ? 0 : sim::open_window("Tockwise");
  const platform::ServiceState running = platform::ServiceState::kRunning;
  if (row.asService) sim::set_service_state("SvcTockwise", running);
  Probe probe;
  if (row.askAtS < row.runS) {
    sim::schedule_at_us(row.askAtS * kSecondUs, [&probe] { probe = AskStatus(); });
  }
  sim::schedule_at_us(row.runS * kSecondUs, [] { sim::write_whole_file(kFlag, ""); });
  char program[] = "Tockwise.exe";
  char* argv[] = {program, nullptr};
  EXPECT_EQ(RunTockwise(1, argv), 0);
  if (row.askAtS < row.runS) return probe;
  if (row.asService) sim::set_service_state("SvcTockwise", platform::ServiceState::kStopped);
  if (!row.asService) sim::close_window(window);
  sim::advance_us(row.askAtS * kSecondUs - sim::now_us());
  return AskStatus();
}

constexpr sim::PcClock kGains40{40, 0, 86400, 15625, true};
constexpr sim::PcClock kGains150{150, 0, 86400, 15625, true};
constexpr int kMorning = 8 * 3600;
constexpr int kBeforeMidnight = 23 * 3600 + 40 * 60;

TEST(Status, AgainstRealRunsOfTockwise) {
  const Row rows[] = {
      {"the service, an hour's settings with statistics",
       "GPSTSyncInterval=1\r\nGPSTimeOffsetMs=296\r\nStatistics=1\r\n",
       kMorning,
       kGains40,
       [] { Gga(kMorning, 1, 3600); },
       3600,
       true,
       3000,
       0,
       {"  service SvcTockwise: running\n", "  problems: none named in the log\n",
        "The clock is kept: set "}},
      {"by hand, the log alone, across midnight",
       "GPSTSyncInterval=0\r\nGPSTimeOffsetMs=296\r\n",
       kBeforeMidnight,
       kGains40,
       [] { Gga(kBeforeMidnight, 1, 3600); },
       3600,
       false,
       1800,
       0,
       {"  service SvcTockwise: not installed\n",
        "  Tockwise.exe: runs in a console window (by hand, not as the service)\n",
        "Tockwise started 2026-12-14 23:40:", "  last setting: 2026-12-15 00:09:",
        "(its correction: in the statistics file, Statistics=1)",
        "Tockwise-stats.csv is not there"}},
      {"the receiver gone after 10 minutes",
       "GPSTSyncInterval=1\r\nGPSTimeOffsetMs=296\r\nStatistics=1\r\n",
       kMorning,
       kGains40,
       [] { Gga(kMorning, 1, 600); },
       3600,
       true,
       1800,
       1,
       {"  problem now, since 2026-12-14 08:10:", "no data from the receiver on COM1 for 10 s",
        "The clock is not kept: last set "}},
      {"the receiver away for two minutes, then back",
       "GPSTSyncInterval=1\r\nGPSTimeOffsetMs=296\r\nStatistics=1\r\n",
       kMorning,
       kGains40,
       [] {
         Gga(kMorning, 1, 600);
         Gga(kMorning, 720, 1800);
       },
       1800,
       true,
       1500,
       0,
       {"  last problem, 2026-12-14 08:10:", "no data from the receiver on COM1 for 10 s",
        "    ended 2026-12-14 08:1", "\"data arrives from the receiver on COM1\""}},
      {"no fix yet",
       "GPSTimeOffsetMs=296\r\nStatistics=1\r\n",
       kMorning,
       kGains40,
       [] { Gga(kMorning, 1, 600, "0"); },
       600,
       true,
       300,
       3,
       {"  last setting: none known\n", "  problem now, since 2026-12-14 08:01:0",
        "no fix yet from the receiver on COM1 (fix quality 0) for 60 s",
        "The clock has not been set"}},
      {"Windows refuses every setting",
       "GPSTimeOffsetMs=296\r\n",
       kMorning,
       kGains40,
       [] {
         sim::set_time_always_fails(true);
         Gga(kMorning, 1, 600);
       },
       600,
       true,
       300,
       3,
       {"  problem now, since 2026-12-14 08:00:0", "Windows refuses to set the clock (error 1314)",
        "The clock has not been set"}},
      {"stopped after 20 minutes, asked 5 minutes later",
       "GPSTSyncInterval=1\r\nGPSTimeOffsetMs=296\r\nStatistics=1\r\n",
       kMorning,
       kGains40,
       [] { Gga(kMorning, 1, 1200); },
       1200,
       true,
       1500,
       4,
       {"  service SvcTockwise: stopped\n",
        "Tockwise ended 2026-12-14 08:20:", "(Program shutdown)", "Tockwise is not running"}},
      {"steered and locked",
       "GPSTimeOffsetMs=296\r\nSteerClock=1\r\nStatistics=1\r\n",
       kMorning,
       kGains150,
       [] { Gga(kMorning, 1, 2400); },
       2400,
       true,
       2100,
       0,
       {"  steering (SteerClock=1): locked since 2026-12-14 08:", "The clock is kept: steered "}},
      {"steered without statistics",
       "GPSTimeOffsetMs=296\r\nSteerClock=1\r\n",
       kMorning,
       kGains150,
       [] { Gga(kMorning, 1, 2400); },
       2400,
       true,
       2100,
       0,
       {"The clock is kept: it is steered (SteerClock=1) and no problem is named.\n"}},
      {"set back after each setting",
       "GPSTSyncInterval=0\r\nGPSTimeOffsetMs=296\r\nStatistics=1\r\n",
       kMorning,
       kGains40,
       [] {
         Gga(kMorning, 1, 600);
         SetBackAfterEachSetting(600);
       },
       600,
       true,
       300,
       5,
       {"  last problem, 2026-12-14 08:00:0",
        "the clock does not keep the time it is set to: another program sets it back?",
        "    (named once: such a problem has no end line)\n",
        "  PC clock drift so far: not measurable"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Probe probe = RunAndAsk(row);
    const std::string& text = probe.text;
    EXPECT_EQ(probe.exitCode, row.exitCode) << text;
    for (const std::string& part : row.says) {
      EXPECT_NE(text.find(part), std::string::npos) << "no \"" << part << "\" in\n" << text;
    }
    // The figures against the truth: a day off, a correction of another
    // setting or a drift fitted to something else is far outside these.
    const double nowMs = UnitsToUnixMs(probe.nowUnits);
    EXPECT_NEAR(TimeAfter(text, "status at "), nowMs, 1000) << text;
    if (probe.lastSet.atUs == 0 || text.find("  last setting: none") != std::string::npos) continue;
    const double setMs = UnitsToUnixMs(probe.lastSet.valueUnits);
    const double correctionMs = static_cast<double>(static_cast<std::int64_t>(
                                    probe.lastSet.valueUnits - probe.lastSet.beforeUnits)) /
                                1e4;
    EXPECT_NEAR(TimeAfter(text, "  last setting: "), setMs, 1000) << text;
    if (text.find(", correction ") != std::string::npos) {
      EXPECT_NEAR(NumberAfter(text, ", correction "), correctionMs, 1.0) << text;
    }
    if (text.find(" ppm +/- ") != std::string::npos) {
      const double drift = NumberAfter(text, "  PC clock drift so far: ");
      const double within = NumberAfter(text, " ppm +/- ");
      EXPECT_LE(std::fabs(drift - row.clock.driftPpm), std::max(within, 0.5)) << text;
    }
    if (text.find("  last steered minute: ") != std::string::npos) {
      EXPECT_NEAR(NumberAfter(text, ": error "), 0, 5) << text;
      EXPECT_NEAR(NumberAfter(text, ", rate "), -row.clock.driftPpm, 10) << text;
    }
  }
}

}  // namespace
