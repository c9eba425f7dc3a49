// The warnings LoadConfiguration prints for Tockwise.ini on the simulated
// platform: an interval that would wrap, a number that is none, a key given
// twice, a key Tockwise does not read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "clocksync/config.h"
#include "clocksync/settings/key_list.h"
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
      {"sixty", 60, true},
      {"", 60, true},
      {" +5", 5, false},
      {"- 5", 60, true},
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

// A value without a number is named and its default used: read as 0 the
// port would be COM0, which never opens, and the speed 0; a value that
// begins with a number is read up to the first other character, as ever.
TEST_F(ConfigWarnings, NamesANumberThatIsNone) {
  struct Row {
    const char* line;
    std::int32_t portIndex;
    std::int32_t baudRate;
    const char* printed;
  } rows[] = {
      {"GPSComPort=COM4", 0, 4800,
       "Tockwise.ini: GPSComPort \"COM4\" is not a COM port number; using 1\n"},
      {"GPSComPort=", 0, 4800, "Tockwise.ini: GPSComPort \"\" is not a COM port number; using 1\n"},
      {"GPSComPort=4", 3, 4800, ""},
      {"GPSComPort=0", -1, 4800, ""},
      {"GPSBaudRate=fast", 0, 4800,
       "Tockwise.ini: GPSBaudRate \"fast\" is not a speed in bits per second; using 4800\n"},
      {"GPSBaudRate=9600 bd", 0, 9600, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    Arrange(std::string(row.line) + "\r\n");
    ASSERT_TRUE(LoadConfiguration());
    EXPECT_EQ(programState.portIndex, row.portIndex);
    EXPECT_EQ(programState.baudRate, row.baudRate);
    EXPECT_EQ(sim::stdout_text(), row.printed);
  }
}

// A misspelt key is as good as none: its default would hold without a word
// (GPSTimeOfsetMs=452 leaves the clock half a second fast). Each name that
// is not a key is named once, with the key it most resembles.
TEST_F(ConfigWarnings, NamesAKeyTockwiseDoesNotRead) {
  struct Row {
    const char* name;
    const char* ini;  // lines after [Tockwise]
    const char* printed;
  } rows[] = {
      {"a letter left out", "GPSTimeOfsetMs=452\r\n",
       "Tockwise.ini: GPSTimeOfsetMs is not a key Tockwise reads; did you mean GPSTimeOffsetMs? "
       "The line is ignored\n"},
      {"two letters swapped, another case", "gpscomprot=4\r\n",
       "Tockwise.ini: gpscomprot is not a key Tockwise reads; did you mean GPSComPort? The line is "
       "ignored\n"},
      {"no equals sign", "GPSBaudRate 9600\r\n",
       "Tockwise.ini: GPSBaudRate 9600 is not a key Tockwise reads; did you mean GPSBaudRate? The "
       "line is ignored\n"},
      {"a part of the key", "Interval=15\r\n",
       "Tockwise.ini: Interval is not a key Tockwise reads; did you mean GPSTSyncInterval? The "
       "line is ignored\n"},
      {"nothing like any key", "Colour=blue\r\n",
       "Tockwise.ini: Colour is not a key Tockwise reads; the line is ignored\n"},
      {"given twice: named once for each rule", "Colour=blue\r\nColour=red\r\n",
       "Tockwise.ini: Colour is given twice; the first, blue, counts\n"
       "Tockwise.ini: Colour is not a key Tockwise reads; the line is ignored\n"},
      {"known keys in any case, comments, other sections",
       "gpscomport=4\r\n GPSTalkers = GN\r\n;GPSTimeOfsetMs=452\r\n[Notes]\r\nColour=blue\r\n", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Arrange(row.ini);
    ASSERT_TRUE(LoadConfiguration());
    EXPECT_EQ(sim::stdout_text(), row.printed);
  }
}

// The list of keys is the one TockwiseCheck names unknown keys by too: it
// must hold every key Tockwise asks for, and nothing else.
TEST_F(ConfigWarnings, TheKeyListIsWhatTockwiseReads) {
  Arrange("");
  ASSERT_TRUE(LoadConfiguration());
  std::vector<std::string> listed(kTockwiseKeys, kTockwiseKeys + kTockwiseKeyCount);
  std::vector<std::string> asked = sim::profile_keys_asked();
  std::sort(listed.begin(), listed.end());
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, listed);
}

// Tockwise.ini as install.cmd and the package make it, from the sample: no
// warning at all.
TEST_F(ConfigWarnings, TheSampleGivesNoWarning) {
  std::ifstream sample(TOCKWISE_INI_SAMPLE, std::ios::binary);
  ASSERT_TRUE(sample.good()) << TOCKWISE_INI_SAMPLE;
  const std::string text((std::istreambuf_iterator<char>(sample)),
                         std::istreambuf_iterator<char>());
  Arrange("");
  sim::write_whole_file(std::string(kInstall) + "\\Tockwise.ini", text);
  ASSERT_TRUE(LoadConfiguration());
  EXPECT_EQ(sim::stdout_text(), "");
}

}  // namespace
