// The program driver on the simulated platform: command line, start-up and
// the main loop's ways of going on and of stopping. Without a receiver
// attached a pass lasts the 100 ms sleep, so pass k polls the keyboard at
// k * 100 ms and tests the flag file at (k + 1) * 100 ms.
#include "clocksync/driver.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "clocksync/keyboard.h"
#include "clocksync/settings/state.h"
#include "platform/files.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_console.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_serial.h"
#include "tests/clocksync/test_support.h"

namespace {

constexpr char kBanner[] = "Tockwise PC Time Synchronization V0.0 (on com1 at 4800 bd)\n\n";
// The log's lines up to the banner's, as LogLines gives them: the banner
// names the port and speed there too.
constexpr char kLogStart[] =
    "Program startup|Tockwise PC Time Synchronization V0.0 (on com1 at 4800 bd)|";
constexpr char kPrompt[] = "q = Quit: \n\n";
constexpr char kCurrent[] = "C:\\sim";
constexpr char kFlag[] = "C:\\sim\\Shutdown.flg";
constexpr char kLog[] = "C:\\sim\\Tockwise.log";
constexpr char kTockwiseKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlwick\\Tockwise";
constexpr std::uint64_t kMs = 1000;
// Stops a loop that missed its way out, late enough to show in the stop time.
constexpr std::uint64_t kSafetyStopUs = 60000 * kMs;

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Runs the program as "Tockwise.exe" followed by the arguments.
int RunWith(std::vector<std::string> args) {
  args.insert(args.begin(), "Tockwise.exe");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  return RunTockwise(static_cast<int>(args.size()), argv.data());
}

void StartFresh() {
  sim::reset();
  test::ResetProgramState();
  ForgetConsoleSetUp();
  sim::set_current_directory(kCurrent);
  sim::write_whole_file("C:\\sim\\Tockwise.ini", "[Tockwise]\r\n");
  sim::schedule_at_us(kSafetyStopUs, [] { sim::write_whole_file(programState.flagPath, ""); });
}

// The log's lines without their time stamps, each followed by "|". A line
// without its CR LF fails the test and ends the list.
std::string LogLines() {
  const std::string lines = sim::read_whole_file(kLog);
  std::string texts;
  for (std::size_t at = 0; at < lines.size();) {
    const std::size_t end = lines.find("\r\n", at);
    if (end == std::string::npos || end < at + 14) {
      ADD_FAILURE() << "log line without stamp or CR LF: " << lines.substr(at);
      return texts + "<bad line>|";
    }
    texts += lines.substr(at + 14, end - at - 14) + "|";
    at = end + 2;
  }
  return texts;
}

std::string Banner(int port, int baud) {
  return "Tockwise PC Time Synchronization V0.0 (on com" + std::to_string(port) + " at " +
         std::to_string(baud) + " bd)\n\n";
}

TEST(LogLines, FailsAtOnceOnALineWithoutCrLf) {
  sim::write_whole_file(kLog, "12:00:00.000z Program startup\r\n12:00:01.000z Program shutdown\n");
  std::string texts;
  EXPECT_NONFATAL_FAILURE(texts = LogLines(), "without stamp or CR LF");
}

TEST(RunTockwise, ChoosesTheModeFromTheCommandLine) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    const char* installDirectory;
    int port, baud, interval;  // in force
  } rows[] = {
      {"no argument: interactive", {}, kCurrent, 3, 9600, 30},
      {"@ alone: service mode", {"@"}, "D:\\Svc\\", 5, 19200, 45},
      {"@ and another argument: interactive", {"@", "x"}, kCurrent, 0, 0, 30},
      {"@@: interactive", {"@@"}, kCurrent, 0, 9600, 30},
      {"port number", {"7"}, kCurrent, 7, 9600, 30},
      {"port and baud rate", {"7", "4800"}, kCurrent, 7, 4800, 30},
      {"port, baud rate and interval", {"7", "4800", "15"}, kCurrent, 7, 4800, 15},
      {"further arguments ignored", {"7", "4800", "15", "99"}, kCurrent, 7, 4800, 15},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartFresh();
    sim::write_whole_file(
        "C:\\sim\\Tockwise.ini",
        "[Tockwise]\r\nGPSComPort=3\r\nGPSBaudRate=9600\r\nGPSTSyncInterval=30\r\n");
    sim::write_whole_file(
        "D:\\Svc\\Tockwise.ini",
        "[Tockwise]\r\nGPSComPort=5\r\nGPSBaudRate=19200\r\nGPSTSyncInterval=45\r\n");
    sim::set_registry_string(kTockwiseKey, "InstallPath", "D:\\Svc\\");
    sim::press_key(0x51, 'q');  // typed before the start: seen in the first pass

    EXPECT_EQ(RunWith(row.args), 0);
    EXPECT_STREQ(programState.installDirectory, row.installDirectory);
    EXPECT_EQ(programState.syncIntervalMinutes, row.interval);
    EXPECT_EQ(sim::stdout_text(), Banner(row.port, row.baud) + kPrompt);
    EXPECT_EQ(sim::console_title(), "Tockwise");
    EXPECT_EQ(sim::console_title_sets(), 1);
  }
}

// The interval argument has the key's range: out of it, one line and the
// interval from Tockwise.ini (30 here, or the key's default without it).
TEST(RunTockwise, RefusesAnIntervalArgumentOutOfRange) {
  const std::string wanted = "is not a whole number of minutes from 0 to 71582; using ";
  struct Row {
    const char* name;
    const char* interval;
    const char* fileKey;
    int used;
    std::string warning;
  } rows[] = {
      {"in range", "15", "GPSTSyncInterval=30", 15, ""},
      {"the highest", "71582", "GPSTSyncInterval=30", 71582, ""},
      {"minus one", "-1", "GPSTSyncInterval=30", 30,
       "Command line: the interval \"-1\" " + wanted + "30\n"},
      {"one above the highest", "71583", "GPSTSyncInterval=30", 30,
       "Command line: the interval \"71583\" " + wanted + "30\n"},
      {"far above, without the key", "99999999999", "", 60,
       "Command line: the interval \"99999999999\" " + wanted + "60\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartFresh();
    sim::write_whole_file("C:\\sim\\Tockwise.ini", std::string("[Tockwise]\r\nGPSComPort=3\r\n"
                                                               "GPSBaudRate=9600\r\n") +
                                                       row.fileKey + "\r\n");
    sim::press_key(0x51, 'q');

    EXPECT_EQ(RunWith({"3", "9600", row.interval}), 0);
    EXPECT_EQ(programState.syncIntervalMinutes, row.used);
    EXPECT_EQ(sim::stdout_text(), row.warning + Banner(3, 9600) + kPrompt);
  }
}

TEST(RunTockwise, ServiceModeWithoutInstallPathWorksInTheRootDirectory) {
  StartFresh();
  sim::write_whole_file("C:\\Shutdown.flg", "");  // left from before: deleted at start
  sim::schedule_at_us(250 * kMs, [] { sim::write_whole_file("C:\\Shutdown.flg", ""); });
  EXPECT_EQ(RunWith({"@"}), 0);
  EXPECT_STREQ(programState.installDirectory, "");
  EXPECT_STREQ(programState.flagPath, "\\Shutdown.flg");
  EXPECT_EQ(sim::now_us(), 300 * kMs);
  EXPECT_EQ(CountOf(sim::read_whole_file("C:\\Tockwise.log"), "Program"), 2);
}

// Something that happens to the running program; at 0 ms: before it starts.
struct Step {
  std::uint64_t atMs;
  std::function<void()> act;
};

platform::Handle heldFlag = platform::kInvalidHandle;

Step Key(std::uint64_t atMs, std::uint16_t virtualKey, char character) {
  return {atMs, [=] { sim::type_key(virtualKey, character); }};
}
Step CtrlC(std::uint64_t atMs) {
  return {atMs, [] { sim::type_ctrl_c(); }};
}
Step CreateFlag(std::uint64_t atMs) {
  return {atMs, [] { sim::write_whole_file(kFlag, ""); }};
}
// As the service does while it creates the file: open without sharing.
Step HoldFlag(std::uint64_t atMs) {
  return {atMs, [] {
            heldFlag =
                platform::create_file(kFlag, platform::kGenericWrite, 0, platform::kCreateAlways,
                                      platform::kFileAttributeNormal);
          }};
}
Step ReleaseFlag(std::uint64_t atMs) {
  return {atMs, [] { platform::close_handle(heldFlag); }};
}
Step UndeletableFlag() {
  return {0, [] {
            sim::write_whole_file(kFlag, "");
            sim::set_read_only(kFlag, true);
          }};
}
// The first test of a pass finds the file; before the second, it is gone.
Step FlagGoneAfterFirstTest(std::uint64_t atMs) {
  return {atMs, [] {
            sim::write_whole_file(kFlag, "");
            sim::on_file_closed(kFlag, [] { platform::delete_file(kFlag); });
          }};
}
// The first test finds the file; at the second its creator holds it open.
Step FlagHeldAtSecondTest(std::uint64_t atMs) {
  return {atMs, [] {
            sim::write_whole_file(kFlag, "");
            sim::on_file_closed(kFlag, [] {
              heldFlag =
                  platform::create_file(kFlag, platform::kGenericWrite, 0, platform::kOpenExisting,
                                        platform::kFileAttributeNormal);
            });
          }};
}
Step NoConsole() {
  return {0, [] { sim::set_std_input_is_console(false); }};
}

TEST(RunTockwise, StopsOnQOrTheFlagFileAndOnNothingElse) {
  struct Row {
    const char* name;
    std::vector<Step> steps;
    std::uint64_t stopMs;
    int prompts;
    bool flagLeft;
  } rows[] = {
      {"q", {Key(250, 0x51, 'q')}, 400, 1, false},
      {"q while the flag file is there", {Key(250, 0x51, 'q'), CreateFlag(350)}, 400, 1, true},
      {"Q brings the prompt back", {Key(250, 0x51, 'Q'), Key(650, 0x51, 'q')}, 800, 2, false},
      {"x brings the prompt back", {Key(250, 0x58, 'x'), Key(650, 0x51, 'q')}, 800, 2, false},
      {"Left arrow brings the prompt back",
       {Key(250, 0x25, 0), Key(650, 0x51, 'q')},
       800,
       2,
       false},
      {"F2 is not q", {Key(250, 0x71, 0), Key(650, 0x51, 'q')}, 800, 2, false},
      {"two keys, two more prompts",
       {Key(250, 0x58, 'x'), Key(450, 0x59, 'y'), Key(650, 0x51, 'q')},
       800,
       3,
       false},
      {"Ctrl+C is no key", {CtrlC(250), Key(650, 0x51, 'q')}, 800, 1, false},
      {"flag file created while running", {CreateFlag(250)}, 300, 1, true},
      {"x with the flag file there", {Key(250, 0x58, 'x'), CreateFlag(350)}, 400, 1, true},
      {"flag file held without sharing counts as absent",
       {HoldFlag(150), ReleaseFlag(450)},
       500,
       1,
       true},
      {"flag file that could not be deleted at start", {UndeletableFlag()}, 100, 1, true},
      {"flag file found, then gone at the second test",
       {FlagGoneAfterFirstTest(250), Key(650, 0x51, 'q')},
       800,
       2,
       false},
      {"flag file found, then held at the second test: stops at the next pass",
       {FlagHeldAtSecondTest(250), ReleaseFlag(350)},
       400,
       2,
       true},
      {"no console: the flag file still stops it", {NoConsole(), CreateFlag(250)}, 300, 1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartFresh();
    for (const Step& step : row.steps) {
      if (step.atMs == 0) {
        step.act();
      } else {
        sim::schedule_at_us(step.atMs * kMs, step.act);
      }
    }

    EXPECT_EQ(RunWith({}), 0);
    EXPECT_EQ(sim::now_us(), row.stopMs * kMs);
    EXPECT_EQ(sim::stdout_text().substr(0, sizeof kBanner - 1), kBanner);
    EXPECT_EQ(CountOf(sim::stdout_text(), kPrompt), row.prompts);
    EXPECT_EQ(sim::stdout_writes(), 1 + row.prompts);  // one write each
    EXPECT_EQ(sim::file_exists(kFlag), row.flagLeft);
    EXPECT_EQ(LogLines(), std::string(kLogStart) + "Program shutdown|");
  }
}

// A read that fails gives up the link: the diagnostics say so at once, and
// again when the port is open once more.
constexpr char kLost[] =
    "reading COM1 failed (error 22): the receiver was unplugged or its driver failed; the port "
    "is closed and opened again as soon as it is back\n";
constexpr char kOpenAgain[] = "COM1 is open again\n";

TEST(RunTockwise, KeepsTheReceiverLinkGoing) {
  struct Row {
    const char* name;
    void (*arrange)();
    std::uint64_t quitMs;  // q typed
    std::uint64_t stopMs;  // 0: not looked at
    std::size_t openAttempts;
    int opens;
    bool openAtEnd;
    std::vector<std::string> lines;  // diagnostics on the console and in the log
  } rows[] = {
      {"receiver missing: an attempt every pass", [] {}, 550, 700, 7, 0, false, {}},
      {"receiver plugged in while running",
       [] { sim::schedule_at_us(350 * kMs, [] { sim::add_serial_port(1); }); },
       550,
       0,
       5,
       1,
       true,
       {}},
      {"failed read: closed and opened again",
       [] {
         sim::add_serial_port(1);
         sim::fail_read_after(1, 0);
       },
       200,
       0,
       2,
       2,
       true,
       {kLost, kOpenAgain}},
      {"receiver pulled out and plugged in again",
       [] {
         sim::add_serial_port(1);
         sim::schedule_at_us(1000 * kMs, [] { sim::remove_serial_port(1); });
         sim::schedule_at_us(7000 * kMs, [] { sim::add_serial_port(1); });
       },
       7500,
       0,
       0,
       1,
       true,
       {kLost, kOpenAgain}},  // plugging in makes a fresh port: one open since
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartFresh();
    row.arrange();
    sim::schedule_at_us(row.quitMs * kMs, [] { sim::type_key(0x51, 'q'); });

    EXPECT_EQ(RunWith({}), 0);
    if (row.stopMs != 0) {
      EXPECT_EQ(sim::now_us(), row.stopMs * kMs);
    }
    std::string shown = std::string(kBanner) + kPrompt;
    std::string logged = kLogStart;
    for (const std::string& line : row.lines) {
      shown += line;
      logged += line.substr(0, line.size() - 1) + "|";
    }
    EXPECT_EQ(sim::stdout_text(), shown);
    EXPECT_EQ(sim::stdout_writes(), 2 + static_cast<int>(row.lines.size()));  // one write each
    if (row.openAttempts != 0) {
      EXPECT_EQ(sim::serial_open_names().size(), row.openAttempts);
    }
    // The port is left open at shutdown; the system closes it with the process.
    EXPECT_EQ(programState.portHandle != platform::kInvalidHandle, row.openAtEnd);
    if (row.opens > 0) {
      EXPECT_EQ(sim::serial_port(1).opens, row.opens);
      EXPECT_EQ(sim::serial_port(1).isOpen, row.openAtEnd);
    }
    EXPECT_EQ(LogLines(), logged + "Program shutdown|");
  }
}

TEST(RunTockwise, SetsTheClockBetweenPrompts) {
  StartFresh();
  sim::add_serial_port(1);
  const std::string text =
      test::WithChecksum("GPGGA,051205,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  sim::feed_bytes(1, "$" + text + "\r\n", 1000 * kMs, sim::byte_time_us(4800));
  sim::schedule_at_us(1500 * kMs, [] { sim::type_key(0x51, 'q'); });

  EXPECT_EQ(RunWith({}), 0);
  EXPECT_EQ(sim::set_time_successes(), 1);
  EXPECT_EQ(sim::stdout_text(), std::string(kBanner) + kPrompt +
                                    "System time synchronized at 05:12:05z (" + text + ")\n");
  EXPECT_EQ(LogLines(), std::string(kLogStart) + "System time synchronized at 05:12:05z (" + text +
                            ")\n|Program shutdown|");
}

TEST(RunTockwise, RefusesToStartWhenAPathIsTooLong) {
  const std::string longDirectory = "C:\\" + std::string(496, 'd');  // 499 characters
  const std::string overlong = "C:\\" + std::string(600, 'e');       // does not fit at all
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::string currentDirectory;
    std::string installPath;  // registry value
    const char* tooLong;
  } rows[] = {
      {"current directory too long for its buffer", {}, overlong, "", "the install directory"},
      {"current directory too long for its files", {}, longDirectory, "", "the install directory"},
      {"InstallPath too long for its files",
       {"@"},
       kCurrent,
       longDirectory + "\\",
       "the install directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartFresh();
    sim::set_current_directory(row.currentDirectory);
    sim::set_registry_string(kTockwiseKey, "InstallPath", row.installPath);
    EXPECT_EQ(RunWith(row.args), 1);
    EXPECT_EQ(sim::stdout_text(), std::string("Tockwise can't start: ") + row.tooLong +
                                      " is too long (at most 498 characters)\n");
    EXPECT_EQ(sim::console_title(), "Tockwise");
    EXPECT_EQ(sim::now_us(), 0u);  // no pass was run
    EXPECT_FALSE(sim::file_exists("C:\\Tockwise.log"));
    EXPECT_FALSE(sim::file_exists(row.currentDirectory + "\\Tockwise.log"));
  }
}

}  // namespace
