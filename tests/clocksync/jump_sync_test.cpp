// A receiver's time or a PC clock that jumps, through SyncClockFromGga on the
// simulated clock: the clock is set at once, with a line that says why, on
// the console and in the log; a run where nothing jumps prints what it
// always did.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "clocksync/gga_sync.h"
#include "clocksync/settings/state.h"
#include "platform/sim/sim.h"
#include "tests/clocksync/test_support.h"

namespace {

constexpr char kLog[] = "C:\\sim\\Tockwise.log";
constexpr int kGgas = 12;

std::string Gga(int secondOfDay) {
  char time[16];
  std::snprintf(time, sizeof time, "%02d%02d%02d", secondOfDay / 3600, secondOfDay / 60 % 60,
                secondOfDay % 60);
  return test::WithChecksum(std::string("GPGGA,") + time +
                            ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
}

// The console's lines but the setting messages.
std::vector<std::string> OtherLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (!line.empty() && line.rfind("System time synchronized at ", 0) != 0) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

struct Row {
  const char* name;
  int receiverOff;    // seconds the receiver's time is off from GGA 5 on
  int pcMove;         // seconds the PC clock is moved by, as GGA 5 comes
  int settings;       // how many settings the run makes
  const char* line;   // the line that says why; "" for none
  const char* clock;  // the PC clock a second after the last GGA
};

TEST(JumpSync, SetsTheClockAtOnceAndSaysWhy) {
  const Row rows[] = {
      {"nothing jumps", 0, 0, 1, "", "2024-03-05 12:00:13.000"},
      {"the receiver's time 18 s ahead", 18, 0, 2,
       "the receiver's time jumped by +18.0 s: the clock is set at once, not after "
       "GPSTSyncInterval",
       "2024-03-05 12:00:31.000"},
      {"the PC clock set 5 s back", 0, -5, 2,
       "the PC clock moved by -5.0 s (after sleep, or set by hand or by another program): the "
       "clock is set at once, not after GPSTSyncInterval",
       "2024-03-05 12:00:13.000"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    test::ResetProgramState();
    std::snprintf(programState.logPath, sizeof programState.logPath, "%s", kLog);
    programState.syncIntervalMinutes = 60;
    sim::set_tick_count(5000);
    sim::set_utc(test::Time(2024, 3, 5, 12, 0, 0, 300));
    const int noon = 12 * 3600;
    for (int k = 0; k < kGgas; ++k) {
      if (k == 5 && row.pcMove != 0) {
        sim::set_utc(test::Time(2024, 3, 5, 12, 0, 1 + k + row.pcMove, 0));
      }
      SyncClockFromGga(Gga(noon + k + (k >= 5 ? row.receiverOff : 0)).c_str());
      sim::advance_ms(1000);
    }
    EXPECT_EQ(sim::set_time_successes(), row.settings);
    const std::vector<std::string> expected =
        row.line[0] != '\0' ? std::vector<std::string>{row.line} : std::vector<std::string>{};
    EXPECT_EQ(OtherLines(sim::stdout_text()), expected);
    const std::string log = sim::read_whole_file(kLog);
    EXPECT_EQ(log.find(row.line) != std::string::npos, true) << log;
    EXPECT_EQ(test::Show(sim::utc()), row.clock);
  }
}

}  // namespace
