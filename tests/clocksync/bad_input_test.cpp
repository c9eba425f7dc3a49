// Bad input through the real modules on the simulated platform: receiver
// bytes through the link to the clock, broken configuration files, unusable
// InstallPath values and command-line numbers that are not numbers. The
// checks of single modules (framing_test, gga_sync_test, config_test) hold
// the unit rows; these rows take the whole path and show that bad input sets
// nothing it should not, writes nothing past a buffer and leaves the program
// working for the good input that follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "clocksync/config.h"
#include "clocksync/driver.h"
#include "clocksync/gga_sync.h"
#include "clocksync/keyboard.h"
#include "clocksync/receiver.h"
#include "clocksync/settings/state.h"
#include "platform/clock.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_console.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_serial.h"
#include "tests/clocksync/test_support.h"

namespace {

using test::WithChecksum;

constexpr char kTockwiseKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlwick\\Tockwise";

std::string Gga(const std::string& timeField, const std::string& fix = "1") {
  return WithChecksum("GPGGA," + timeField + ",4807.038,N,01131.000,E," + fix +
                      ",08,0.9,545.4,M,46.9,M,,");
}

std::string Message(const std::string& text) {
  const std::string t = text.substr(6, 6);
  return "System time synchronized at " + t.substr(0, 2) + ":" + t.substr(2, 2) + ":" +
         t.substr(4, 2) + "z (" + text + ")\n";
}

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// A sentence of exactly 1022 characters, the longest the link hands over.
std::string LongestGga() {
  std::string body = "GPGGA,120001,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
  body += std::string(kSentenceMax - 3 - body.size(), 'z');
  return WithChecksum(body);
}

// The text padded with filler to 1500 characters before its line end.
std::string Line1500(const std::string& text, char filler) {
  return "$" + text + std::string(1500 - text.size(), filler) + "\r\n";
}

std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return text;
}

// The receiver on COM1 at 38400 bd, read pass after pass as the main loop does.
class BadInputOverTheLink : public testing::Test {
 protected:
  void SetUp() override {
    test::ResetProgramState();
    programState.portIndex = 0;
    programState.baudRate = 38400;
    programState.syncIntervalMinutes = 0;
    std::snprintf(programState.logPath, sizeof programState.logPath, "C:\\sim\\Tockwise.log");
    sim::set_utc(test::Time(2024, 3, 5, 12, 0, 0, 0));
    sim::add_serial_port(1);
  }

  static void Feed(const std::string& bytes, std::uint64_t atMs) {
    sim::feed_bytes(1, bytes, atMs * 1000, sim::byte_time_us(38400));
  }

  static void RunPassesUntil(std::uint64_t ms) {
    while (sim::now_us() < ms * 1000) {
      ServiceReceiverLink();
      platform::sleep_ms(100);
    }
  }
};

TEST_F(BadInputOverTheLink, ABadLineSetsNothingAndTheNextGoodLineSets) {
  const std::string good = Gga("120005");
  const std::string nul(1, '\0');
  const std::string lowerSum = Gga("120003");  // sum 4A
  ASSERT_NE(LowerCase(lowerSum.substr(lowerSum.size() - 2)), lowerSum.substr(lowerSum.size() - 2));
  const std::string degree =
      WithChecksum("GPGGA,120001,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,\xB0\xFF\x80,");
  struct Row {
    const char* name;
    std::string bytes;  // the line as it arrives, "$" to line feed
    std::string sets;   // the text a setting reports; empty: none
  } rows[] = {
      {"1500 characters after a sentence", Line1500(Gga("120001"), 'x'), ""},
      // Only the first 1022 characters are judged, so a sentence that fills
      // them exactly is taken, as the link is designed to cut.
      {"1500 characters, the first 1022 a sentence", Line1500(LongestGga(), 'y'), LongestGga()},
      {"NUL byte inside the sentence",
       "$GPGGA,120001,4807" + nul + Gga("120001").substr(18) + "\r\n", ""},
      {"NUL byte before the address", "$" + nul + Gga("120001") + "\r\n", ""},
      {"NUL byte after the checksum ends the text", "$" + Gga("120001") + nul + "junk\r\n",
       Gga("120001")},
      {"spliced sentences of a real receiver",
       "$GPGGA,030130$GPGLL,2638.1728,N,08011.3893,W,030131.000,A,A*41\n", ""},
      {"a cut sentence spliced before a whole one", "$GPGGA,1200$" + Gga("120001") + "\r\n", ""},
      {"lower-case checksum digits", "$" + LowerCase(lowerSum) + "\r\n", ""},
      {"blank after the checksum", "$" + Gga("120001") + " \r\n", ""},
      {"leap second 60", "$" + Gga("115960") + "\r\n", ""},
      {"hour 24", "$" + Gga("240001") + "\r\n", ""},
      {"time field of 300 characters", "$" + Gga("120001" + std::string(294, '1')) + "\r\n", ""},
      {"fix 01", "$" + Gga("120001", "01") + "\r\n", ""},
      {"fix with a blank in front", "$" + Gga("120001", " 1") + "\r\n", ""},
      {"empty fix", "$" + Gga("120001", "") + "\r\n", ""},
      {"fewer than six commas", "$" + WithChecksum("GPGGA,120001,4807.038,N,01131.000,E1") + "\r\n",
       ""},
      {"non-ASCII byte in the address", "$GP\xC7GA" + Gga("120001").substr(5) + "\r\n", ""},
      {"non-ASCII bytes in an unused field, right checksum", "$" + degree + "\r\n", degree},
      {"non-ASCII noise before the $", "\xB0\xFF\x80\xA4\x24" + Gga("120001") + "\r\n",
       Gga("120001")},
      {"CR CR LF", "$" + Gga("120001") + "\r\r\n", Gga("120001")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    SetUp();
    Feed(row.bytes, 200);
    Feed("$" + good + "\r\n", 1500);
    RunPassesUntil(3500);

    const std::string expected = (row.sets.empty() ? "" : Message(row.sets)) + Message(good);
    EXPECT_EQ(sim::stdout_text(), expected);
    const int settings = row.sets.empty() ? 1 : 2;
    EXPECT_EQ(sim::set_time_successes(), settings);
    EXPECT_EQ(CountOf(sim::read_whole_file(programState.logPath), "System time synchronized"),
              settings);
    // Bad input never costs the link.
    EXPECT_NE(programState.portHandle, platform::kInvalidHandle);
    EXPECT_EQ(sim::serial_port(1).opens, 1);
  }
}

// Configuration files that are not what a person would write. The first
// [Tockwise] section alone counts and a key line without "=" gives the
// default, as the real profile reader does them.
TEST(BadInputInTheConfiguration, GarbageBinaryBytesLongValuesAndASectionTwice) {
  std::string everyByte;  // all 256 byte values but the line ends and "["
  for (int b = 0; b < 256; ++b) {
    if (b != '\n' && b != '\r' && b != '[') everyByte += static_cast<char>(b);
  }
  const std::string nul(1, '\0');
  struct Row {
    const char* name;
    std::string file;  // the whole of Tockwise.ini
    int portIndex, baudRate, interval;
    const char* printed = "";
  } rows[] = {
      {"garbage lines around the keys",
       "no setting here\r\n=7\r\n]\r\n[Tockwise]\r\n[\r\n==\r\nGPSComPort=3\r\n? ? ?\r\n"
       "GPSBaudRate = 9600\r\n;GPSTSyncInterval=1\r\n",
       2, 9600, 60,
       "Tockwise.ini: [ is not a key Tockwise reads; the line is ignored\n"
       "Tockwise.ini: ? ? ? is not a key Tockwise reads; the line is ignored\n"},
      {"keys before any section", "GPSComPort=9\r\nGPSBaudRate=9600\r\n[Tockwise]\r\n", 0, 4800,
       60},
      {"a key named without = gives the default",
       "[Tockwise]\r\nGPSTSyncInterval\r\nGPSTSyncInterval=4\r\n", 0, 4800, 60,
       "Tockwise.ini: GPSTSyncInterval is given twice; the first, (no value: the default), "
       "counts\n"},
      {"a [ line without ] opens no section", "[Other]\r\n[Tockwise\r\nGPSComPort=5\r\n", 0, 4800,
       60},
      {"doubled equals sign: no number, the default", "[Tockwise]\r\nGPSBaudRate==9600\r\n", 0,
       4800, 60,
       "Tockwise.ini: GPSBaudRate \"=9600\" is not a speed in bits per second; using 4800\n"},
      {"binary bytes between the keys",
       "[Tockwise]\r\n" + everyByte + "\r\nGPSComPort=4" + nul + "7\r\n" + nul +
           "GPSTSyncInterval=9\r\n\x01\x7f\x80\xfe\xff\r\nGPSBaudRate=38400\r\n",
       3, 38400, 60},
      {"a file of binary bytes", everyByte + everyByte, 0, 4800, 60},
      // The work buffer holds 2047 characters: the rest of a value is lost.
      {"5000-character values",
       "[Tockwise]\r\nGPSBaudRate=9600" + std::string(4996, 'x') +
           "\r\nGPSComPort=" + std::string(4999, '0') + "5\r\n",
       -1, 9600, 60},
      {"section twice: the first one counts",
       "[Tockwise]\r\nGPSComPort=3\r\n[Other]\r\nGPSComPort=8\r\n[TOCKWISE]\r\nGPSComPort=5\r\n"
       "GPSBaudRate=9600\r\n",
       2, 4800, 60},
      {"section twice in a row", "[Tockwise]\r\n[Tockwise]\r\nGPSComPort=5\r\n", 0, 4800, 60},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    test::ResetProgramState();
    sim::set_utc(test::Time(2024, 3, 5, 7, 5, 9, 4));
    std::snprintf(programState.installDirectory, kPathSize, "C:\\Tockwise");
    sim::write_whole_file("C:\\Tockwise\\Tockwise.ini", row.file);

    ASSERT_TRUE(LoadConfiguration());
    EXPECT_EQ(programState.portIndex, row.portIndex);
    EXPECT_EQ(programState.baudRate, row.baudRate);
    EXPECT_EQ(programState.syncIntervalMinutes, row.interval);
    EXPECT_STREQ(programState.installDirectory, "C:\\Tockwise");
    EXPECT_STREQ(programState.logPath, "C:\\Tockwise\\Tockwise.log");
    EXPECT_EQ(sim::read_whole_file(programState.logPath), "07:05:09.004z Program startup\r\n");
    EXPECT_EQ(sim::stdout_text(), row.printed);
  }
}

// Runs the program as "Tockwise.exe" followed by the arguments, with
// C:\sim as the current directory.
int RunWith(std::vector<std::string> args) {
  ForgetConsoleSetUp();
  sim::set_current_directory("C:\\sim");
  // Stops a loop that missed its way out.
  sim::schedule_at_us(60000000, [] { sim::write_whole_file(programState.flagPath, ""); });
  args.insert(args.begin(), "Tockwise.exe");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  return RunTockwise(static_cast<int>(args.size()), argv.data());
}

std::string Banner(int port, int baud) {
  return "Tockwise PC Time Synchronization V0.0 (on com" + std::to_string(port) + " at " +
         std::to_string(baud) + " bd)\n\n";
}

void SetInstallPath(const std::string& value) {
  if (value == "REG_DWORD") {
    sim::set_registry_dword(kTockwiseKey, "InstallPath", 0x5c3a44);  // "D:\" in its bytes
  } else {
    sim::set_registry_string(kTockwiseKey, "InstallPath", value);
  }
}

TEST(BadInstallPath, NothingIsWrittenPastInstallDirectory) {
  struct Row {
    const char* name;
    std::string value;
    const char* installDirectory;
  } rows[] = {
      {"600 characters", "D:\\Svc\\" + std::string(593, 'x'), ""},
      {"REG_DWORD", "REG_DWORD", ""},
      {"without its trailing backslash", "D:\\Svc", "D:\\Svc"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    test::ResetProgramState();
    SetInstallPath(row.value);
    // The fields that follow the buffer in ProgramState, as canaries.
    std::fill(std::begin(programState.logPath), std::end(programState.logPath), '#');
    std::fill(std::begin(programState.flagPath), std::end(programState.flagPath), '#');
    LookUpInstallPath();
    EXPECT_STREQ(programState.installDirectory, row.installDirectory);
    EXPECT_EQ(std::string(programState.logPath, kPathSize), std::string(kPathSize, '#'));
    EXPECT_EQ(std::string(programState.flagPath, kPathSize), std::string(kPathSize, '#'));
  }
}

// An unusable value counts as missing and none of it is used: the program
// works in the root directory of the current drive.
TEST(BadInstallPath, ServiceModeUsesAllOrNothingOfIt) {
  struct Row {
    const char* name;
    std::string value;
    std::string directory;  // where the program's files are found
    const char* flagPath;
    int port;
  } rows[] = {
      {"600 characters", "D:\\Svc\\" + std::string(593, 'x'), "C:", "\\Shutdown.flg", 4},
      {"REG_DWORD", "REG_DWORD", "C:", "\\Shutdown.flg", 4},
      {"without its trailing backslash", "D:\\Svc", "D:\\Svc", "D:\\Svc\\Shutdown.flg", 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    test::ResetProgramState();
    sim::write_whole_file("C:\\Tockwise.ini", "[Tockwise]\r\nGPSComPort=4\r\n");
    sim::write_whole_file("D:\\Svc\\Tockwise.ini", "[Tockwise]\r\nGPSComPort=5\r\n");
    SetInstallPath(row.value);
    const std::string flag = row.directory + "\\Shutdown.flg";
    sim::schedule_at_us(250000, [flag] { sim::write_whole_file(flag, ""); });

    EXPECT_EQ(RunWith({"@"}), 0);
    EXPECT_EQ(sim::now_us(), 300000u);  // stopped by the flag file where it was looked for
    EXPECT_STREQ(programState.flagPath, row.flagPath);
    EXPECT_EQ(sim::stdout_text(), Banner(row.port, 4800) + "q = Quit: \n\n");
    EXPECT_EQ(CountOf(sim::read_whole_file(row.directory + "\\Tockwise.log"), "Program"), 2);
    EXPECT_EQ(sim::file_exists("C:\\Tockwise.log"), row.directory == "C:");
    EXPECT_EQ(sim::file_exists("D:\\Svc\\Tockwise.log"), row.directory != "C:");
  }
}

// Each argument is read as atoi reads it, and a port or speed given counts
// even when it holds no number: it is not replaced by the configuration
// file's. An interval without a number is refused, as in the file: read as 0
// it would set the clock every second.
TEST(BadCommandLine, NumbersThatAreNotNumbers) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    int port, baud, interval;
    const char* deviceName;
    const char* warned = "";
  } rows[] = {
      {"port as a word", {"COM7"}, 0, 9600, 30, "COM0"},
      {"port followed by letters", {"7th"}, 7, 9600, 30, "COM7"},
      {"port with blanks and a sign", {" +7"}, 7, 9600, 30, "COM7"},
      {"negative port", {"-2"}, -2, 9600, 30, "COM-2"},
      {"hexadecimal port", {"0x0B"}, 0, 9600, 30, "COM0"},
      {"empty port argument", {""}, 0, 9600, 30, "COM0"},
      {"non-ASCII port", {"\xB3"}, 0, 9600, 30, "COM0"},
      {"port of 5000 characters", {std::string(5000, 'x')}, 0, 9600, 30, "COM0"},
      {"baud rate with its unit", {"7", "19200bd"}, 7, 19200, 30, "COM7"},
      {"baud rate as a word", {"7", "fast"}, 7, 0, 30, "COM7"},
      {"interval with a fraction", {"7", "4800", "2.5"}, 7, 4800, 2, "COM7"},
      {"interval as a word",
       {"7", "4800", "hourly"},
       7,
       4800,
       30,
       "COM7",
       "Command line: the interval \"hourly\" is not a whole number of minutes from 0 to 71582; "
       "using 30\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    test::ResetProgramState();
    sim::write_whole_file(
        "C:\\sim\\Tockwise.ini",
        "[Tockwise]\r\nGPSComPort=3\r\nGPSBaudRate=9600\r\nGPSTSyncInterval=30\r\n");
    sim::press_key(0x51, 'q');  // typed before the start: one pass

    EXPECT_EQ(RunWith(row.args), 0);
    EXPECT_EQ(programState.portIndex, row.port - 1);
    EXPECT_EQ(programState.baudRate, row.baud);
    EXPECT_EQ(programState.syncIntervalMinutes, row.interval);
    EXPECT_EQ(sim::stdout_text(), row.warned + Banner(row.port, row.baud) + "q = Quit: \n\n");
    EXPECT_EQ(sim::serial_open_names(), std::vector<std::string>{row.deviceName});
    EXPECT_STREQ(programState.installDirectory, "C:\\sim");
  }
}

}  // namespace
