// Tockwise run whole with the receiver settings in its Tockwise.ini, on the
// simulated platform: a bad value never stops it, and a multi-constellation
// receiver's GNGGA sets the clock only when its talker is selected.
#include <gtest/gtest.h>

#include <string>

#include "clocksync/driver.h"
#include "clocksync/keyboard.h"
#include "clocksync/settings/state.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_serial.h"
#include "tests/clocksync/test_support.h"

namespace {

constexpr char kCurrent[] = "C:\\sim";
constexpr char kFlag[] = "C:\\sim\\Shutdown.flg";
constexpr char kLog[] = "C:\\sim\\Tockwise.log";
constexpr char kBanner[] = "Tockwise PC Time Synchronization V0.0 (on com1 at 9600 bd)\n\n";
constexpr std::uint64_t kMs = 1000;

// Starts the program in C:\sim with the keys, after arrange has set up
// what it needs; the flag file appears at stopMs. Gives the exit code.
int RunWithKeys(const std::string& keys, std::uint64_t stopMs, void (*arrange)() = nullptr) {
  sim::reset();
  test::ResetProgramState();
  ForgetConsoleSetUp();
  sim::set_current_directory(kCurrent);
  sim::write_whole_file(std::string(kCurrent) + "\\Tockwise.ini",
                        "[Tockwise]\r\nGPSBaudRate=9600\r\nGPSTSyncInterval=0\r\n" + keys);
  sim::schedule_at_us(stopMs * kMs, [] { sim::write_whole_file(kFlag, ""); });
  if (arrange) arrange();
  char name[] = "Tockwise.exe";
  char* argv[] = {name, nullptr};
  return RunTockwise(1, argv);
}

// The first setting's log line without its line end; empty when none.
std::string FirstSettingLogged() {
  const std::string log = sim::read_whole_file(kLog);
  const std::size_t at = log.find(" System time synchronized");
  if (at == std::string::npos || at < 13) return "";
  return log.substr(at - 13, log.find(" (", at) - (at - 13));
}

// A receiver on COM1 sends one GNGGA a second at 9600 bd, its line feed 300
// ms after the second it carries; the PC clock is right.
void AttachGnReceiver() {
  sim::set_utc(test::Time(2024, 3, 5, 12, 0, 0, 0));
  sim::add_serial_port(1);
  const std::uint64_t byteUs = sim::byte_time_us(9600);
  for (int second = 1; second <= 4; ++second) {
    char body[96];
    std::snprintf(body, sizeof body,
                  "GNGGA,1200%02d.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", second);
    const std::string line = "$" + test::WithChecksum(body) + "\r\n";
    const std::uint64_t lineFeedUs = static_cast<std::uint64_t>(second * 1000 + 300) * kMs;
    sim::feed_bytes(1, line, lineFeedUs - (line.size() - 1) * byteUs, byteUs);
  }
}

TEST(TockwiseWithReceiverSettings, BadValuesAreNamedBeforeTheBannerAndTheProgramRuns) {
  const int code =
      RunWithKeys("GPSTalkers=GPS\r\nGPSFixQualities=none\r\nGPSTimeOffsetMs=9000\r\n", 1000);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(sim::stdout_text(),
            "Tockwise.ini: GPSTalkers \"GPS\" is not a list of two-letter talker IDs (at most "
            "16); using GP\n"
            "Tockwise.ini: GPSFixQualities \"none\" is not a list of fix qualities from 1 to 99 "
            "(at most 8); using 1\n"
            "Tockwise.ini: GPSTimeOffsetMs \"9000\" is not a whole number from -5000 to 5000; "
            "using 1000\n" +
                std::string(kBanner) + "q = Quit: \n\n");
  const std::string log = sim::read_whole_file(kLog);
  EXPECT_NE(log.find("Program startup"), std::string::npos);
  EXPECT_NE(log.find("Program shutdown"), std::string::npos);
}

TEST(TockwiseWithReceiverSettings, GnggaSetsTheClockOnlyWhenItsTalkerIsSelected) {
  struct Row {
    const char* name;
    const char* keys;
    int settings;
    const char* logged;  // the first setting's log line up to the sentence
  } rows[] = {
      {"default ini", "", 0, ""},
      {"GN selected", "GPSTalkers=GN\r\n", 4,
       "12:00:02.000z System time synchronized at 12:00:01z"},
      {"GN selected, the receiver's delay given", "GPSTalkers=GP,GN\r\nGPSTimeOffsetMs=300\r\n", 4,
       "12:00:01.300z System time synchronized at 12:00:01z"},
      {"GN selected, only differential fixes accepted", "GPSTalkers=GN\r\nGPSFixQualities=2\r\n", 0,
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RunWithKeys(row.keys, 5000, AttachGnReceiver), 0);
    EXPECT_EQ(sim::set_time_successes(), row.settings);
    EXPECT_EQ(FirstSettingLogged(), row.logged);
    EXPECT_EQ(sim::stdout_text().find("Tockwise.ini:"), std::string::npos);
  }
}

}  // namespace
