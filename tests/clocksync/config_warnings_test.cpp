// The warnings LoadConfiguration prints for Tockwise.ini on the simulated
// platform: an interval that would wrap, a key given twice.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "clocksync/config.h"
#include "clocksync/settings/state.h"
#include "platform/sim/sim.h"
#include "tests/clocksync/test_support.h"

namespace {

constexpr char kInstall[] = "C:\\Tockwise";

class ConfigWarnings : public testing::Test {
 protected:
  // A fresh start in the install directory, with a Tockwise.ini of these lines.
  static void Arrange(const std::string& lines) {
    sim::reset();
    test::ResetProgramState();
    sim::set_utc(test::Time(2024, 3, 5, 7, 5, 9, 4));
    std::snprintf(programState.installDirectory, sizeof programState.installDirectory, "%s",
                  kInstall);
    sim::make_directory(kInstall);
    sim::write_whole_file(std::string(kInstall) + "\\Tockwise.ini", "[Tockwise]\r\n" + lines);
  }
};

// The interval is counted in milliseconds in 32 bits: a value that would
// wrap there (-1 waiting 49.7 days, 71583 and more shortening it) is refused
// with the settings warning, and the default holds.
TEST_F(ConfigWarnings, RefusesAnIntervalThatWouldWrap) {
  struct Row {
    const char* value;
    int interval;
    bool warned;
  } rows[] = {
      {"0", 0, false},
      {"71582", 71582, false},
      {"71582 minutes", 71582, false},
      {"71583", 60, true},
      {"-1", 60, true},
      {"4294967295", 60, true},
      {"99999999999999999999", 60, true},
      {"-0", 0, false},
      {"x", 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    Arrange(std::string("GPSTSyncInterval=") + row.value + "\r\n");
    ASSERT_TRUE(LoadConfiguration());
    EXPECT_EQ(programState.syncIntervalMinutes, row.interval);
    const std::string warning = std::string("Tockwise.ini: GPSTSyncInterval \"") + row.value +
                                "\" is not a whole number of minutes from 0 to 71582; using 60\n";
    EXPECT_EQ(sim::stdout_text(), row.warned ? warning : "");
  }
}

// Only the first of two equal keys counts, so a line pasted at the end of the
// file changes nothing: each key given more than once is named at start.
TEST_F(ConfigWarnings, NamesAKeyGivenTwice) {
  struct Row {
    const char* name;
    const char* ini;  // lines after [Tockwise]
    const char* printed;
  } rows[] = {
      {"every key once",
       "LogPath=\r\nGPSComPort=1\r\nGPSBaudRate=4800\r\nGPSTSyncInterval=60\r\n"
       "GPSTalkers=GP\r\nGPSFixQualities=1\r\nGPSTimeOffsetMs=1000\r\n",
       ""},
      {"the port twice", "GPSComPort=1\r\nGPSBaudRate=9600\r\nGPSComPort=4\r\n",
       "Tockwise.ini: GPSComPort is given twice; the first, COM1, counts\n"},
      {"another case and blanks", "GPSTalkers=GP\r\n  gpstalkers = GN\r\n",
       "Tockwise.ini: GPSTalkers is given twice; the first, GP, counts\n"},
      {"three times", "GPSTimeOffsetMs=250\r\nGPSTimeOffsetMs=300\r\nGPSTimeOffsetMs=350\r\n",
       "Tockwise.ini: GPSTimeOffsetMs is given 3 times; the first, 250, counts\n"},
      {"two keys, in the order they first come",
       "GPSFixQualities=1\r\nLogPath=\r\nGPSFixQualities=1,2\r\nLogPath=D:\\logs\r\n",
       "Tockwise.ini: GPSFixQualities is given twice; the first, 1, counts\n"
       "Tockwise.ini: LogPath is given twice; the first, (empty), counts\n"},
      {"a commented-out copy", "GPSBaudRate=9600\r\n;GPSBaudRate=4800\r\n", ""},
      {"the same key in another section", "GPSComPort=3\r\n[Other]\r\nGPSComPort=5\r\n", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Arrange(row.ini);
    ASSERT_TRUE(LoadConfiguration());
    EXPECT_EQ(sim::stdout_text(), row.printed);
  }
}

}  // namespace
