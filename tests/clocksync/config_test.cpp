// Configuration, file paths and the InstallPath lookup on the simulated platform.
#include "clocksync/config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "clocksync/records/file_path.h"
#include "clocksync/settings/state.h"
#include "platform/files.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_registry.h"
#include "tests/clocksync/test_support.h"

namespace {

constexpr char kInstall[] = "C:\\Tockwise";
constexpr char kStartupLine[] = "07:05:09.004z Program startup\r\n";
constexpr char kTockwiseKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlwick\\Tockwise";

class ConfigTest : public testing::Test {
 protected:
  void SetUp() override {
    test::ResetProgramState();
    sim::set_utc(test::Time(2024, 3, 5, 7, 5, 9, 4));
    UseInstallDirectory(kInstall);
  }
  static void UseInstallDirectory(const std::string& directory) {
    std::snprintf(programState.installDirectory, sizeof programState.installDirectory, "%s",
                  directory.c_str());
    if (!directory.empty()) sim::make_directory(directory);
  }
  static void WriteIni(const std::string& body) {
    sim::write_whole_file(std::string(programState.installDirectory) + "\\Tockwise.ini",
                          "[Tockwise]\r\n" + body);
  }
};

TEST_F(ConfigTest, ReadsTheNumbersAsAtoiDoes) {
  struct Row {
    const char* name;
    const char* ini;  // lines of the section [Tockwise]; nullptr: no file
    int portIndex;
    int baudRate;
    int interval;
  } rows[] = {
      {"no configuration file", nullptr, 0, 4800, 60},
      {"every key at its default",
       "LogPath=\r\nGPSComPort=1\r\nGPSBaudRate=4800\r\nGPSTSyncInterval=60\r\n", 0, 4800, 60},
      {"empty section", "", 0, 4800, 60},
      {"port 12", "GPSComPort=12\r\n", 11, 4800, 60},
      {"port 0", "GPSComPort=0\r\n", -1, 4800, 60},
      {"empty port: the default", "GPSComPort=\r\n", 0, 4800, 60},
      {"port without digits: the default", "GPSComPort=COM3\r\n", 0, 4800, 60},
      {"negative port", "GPSComPort=-3\r\n", -4, 4800, 60},
      {"port with sign", "GPSComPort=+7\r\n", 6, 4800, 60},
      {"baud rate followed by a word", "GPSBaudRate=9600 bd\r\n", 0, 9600, 60},
      {"baud rate at the top of the range", "GPSBaudRate=2147483647\r\n", 0, 2147483647, 60},
      {"interval 0", "GPSTSyncInterval=0\r\n", 0, 4800, 0},
      {"negative interval: the default", "GPSTSyncInterval=-5\r\n", 0, 4800, 60},
      {"interval with a fraction", "GPSTSyncInterval=1.5\r\n", 0, 4800, 1},
      {"all three", "GPSTSyncInterval=15\r\nGPSBaudRate=38400\r\nGPSComPort=4\r\n", 3, 38400, 15},
      {"among the receiver keys, one of them bad",
       "GPSTalkers=GN\r\nGPSComPort=4\r\nGPSTimeOffsetMs=soon\r\nGPSTSyncInterval=15\r\n", 3, 4800,
       15},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    test::ResetProgramState();
    UseInstallDirectory(kInstall);
    if (row.ini) WriteIni(row.ini);
    ASSERT_TRUE(LoadConfiguration());
    EXPECT_EQ(programState.portIndex, row.portIndex);
    EXPECT_EQ(programState.baudRate, row.baudRate);
    EXPECT_EQ(programState.syncIntervalMinutes, row.interval);
  }
}

TEST_F(ConfigTest, PutsOneSeparatorBetweenDirectoryAndName) {
  struct Row {
    const char* name;
    const char* install;
    const char* logPathLine;  // nullptr: no configuration file
    const char* flagPath;
    const char* logPath;
    const char* logFile;  // where the log is found
  } rows[] = {
      {"plain directory", "C:\\Tockwise", nullptr, "C:\\Tockwise\\Shutdown.flg",
       "C:\\Tockwise\\Tockwise.log", "C:\\Tockwise\\Tockwise.log"},
      {"registry value with its backslash", "C:\\Tockwise\\", nullptr,
       "C:\\Tockwise\\\\Shutdown.flg", "C:\\Tockwise\\\\Tockwise.log",
       "C:\\Tockwise\\Tockwise.log"},
      {"root directory of a drive", "C:\\", nullptr, "C:\\\\Shutdown.flg", "C:\\\\Tockwise.log",
       "C:\\Tockwise.log"},
      {"empty install directory", "", nullptr, "\\Shutdown.flg", "\\Tockwise.log",
       "C:\\Tockwise.log"},
      {"empty LogPath", "C:\\Tockwise", "LogPath=\r\n", "C:\\Tockwise\\Shutdown.flg",
       "C:\\Tockwise\\Tockwise.log", "C:\\Tockwise\\Tockwise.log"},
      {"LogPath", "C:\\Tockwise", "LogPath=D:\\Logs\r\n", "C:\\Tockwise\\Shutdown.flg",
       "D:\\Logs\\Tockwise.log", "D:\\Logs\\Tockwise.log"},
      {"LogPath with a trailing backslash", "C:\\Tockwise", "LogPath=D:\\Logs\\\r\n",
       "C:\\Tockwise\\Shutdown.flg", "D:\\Logs\\\\Tockwise.log", "D:\\Logs\\Tockwise.log"},
      {"LogPath in an empty install directory's file", "", "LogPath=D:\\Logs\r\n", "\\Shutdown.flg",
       "D:\\Logs\\Tockwise.log", "D:\\Logs\\Tockwise.log"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    test::ResetProgramState();
    sim::set_utc(test::Time(2024, 3, 5, 7, 5, 9, 4));
    sim::make_directory("D:\\Logs");
    UseInstallDirectory(row.install);
    if (row.logPathLine) WriteIni(row.logPathLine);
    ASSERT_TRUE(LoadConfiguration());
    EXPECT_STREQ(programState.flagPath, row.flagPath);
    EXPECT_STREQ(programState.logPath, row.logPath);
    EXPECT_EQ(sim::read_whole_file(row.logFile), kStartupLine);
  }
}

TEST_F(ConfigTest, StartsTheLogAfreshWithOneStartupLine) {
  sim::write_whole_file("C:\\Tockwise\\Tockwise.log", "line of the previous run\r\n");
  ASSERT_TRUE(LoadConfiguration());
  EXPECT_EQ(sim::read_whole_file(programState.logPath), kStartupLine);
}

// A service that restarts Tockwise after a crash must not wipe the log that
// shows why.
TEST_F(ConfigTest, KeepsThePreviousRunsLogAsTheOldLog) {
  struct Row {
    const char* name;
    const char* previous;  // Tockwise.log before the start; nullptr: none
    const char* older;     // Tockwise.old.log before the start; nullptr: none
    const char* oldAfter;  // Tockwise.old.log after it; nullptr: none
  } rows[] = {
      {"first run", nullptr, nullptr, nullptr},
      {"a previous run", "crashed here\r\n", nullptr, "crashed here\r\n"},
      {"an older one is replaced", "crashed here\r\n", "long ago\r\n", "crashed here\r\n"},
      {"no previous log keeps the older one", nullptr, "long ago\r\n", "long ago\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::ResetProgramState();
    sim::reset();
    sim::set_utc(test::Time(2024, 3, 5, 7, 5, 9, 4));
    UseInstallDirectory(kInstall);
    if (row.previous) sim::write_whole_file("C:\\Tockwise\\Tockwise.log", row.previous);
    if (row.older) sim::write_whole_file("C:\\Tockwise\\Tockwise.old.log", row.older);
    ASSERT_TRUE(LoadConfiguration());
    EXPECT_EQ(sim::read_whole_file("C:\\Tockwise\\Tockwise.log"), kStartupLine);
    EXPECT_EQ(sim::file_exists("C:\\Tockwise\\Tockwise.old.log"), row.oldAfter != nullptr);
    if (row.oldAfter) {
      EXPECT_EQ(sim::read_whole_file("C:\\Tockwise\\Tockwise.old.log"), row.oldAfter);
    }
  }
}

// A log that cannot be moved aside, because a viewer holds it or holds the
// old one, is appended to: nothing is deleted.
TEST_F(ConfigTest, AppendsToALogThatCannotBeMovedAside) {
  struct Row {
    const char* name;
    const char* held;
  } const rows[] = {
      {"the log held by a viewer", "C:\\Tockwise\\Tockwise.log"},
      {"the old log held by a viewer", "C:\\Tockwise\\Tockwise.old.log"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    sim::set_utc(test::Time(2024, 3, 5, 7, 5, 9, 4));
    UseInstallDirectory(kInstall);
    sim::write_whole_file("C:\\Tockwise\\Tockwise.log", "old\r\n");
    sim::write_whole_file("C:\\Tockwise\\Tockwise.old.log", "older\r\n");
    const platform::Handle viewer = sim::open_as_other_process(
        row.held, platform::kGenericRead, platform::kFileShareRead | platform::kFileShareWrite);
    ASSERT_NE(viewer, platform::kInvalidHandle);
    ASSERT_TRUE(LoadConfiguration());
    platform::close_handle(viewer);
    EXPECT_EQ(sim::read_whole_file(programState.logPath), std::string("old\r\n") + kStartupLine);
    EXPECT_EQ(sim::read_whole_file("C:\\Tockwise\\Tockwise.old.log"), "older\r\n");
  }
}

TEST_F(ConfigTest, RemovesAStopRequestLeftFromBefore) {
  sim::write_whole_file("C:\\Tockwise\\Shutdown.flg", "");
  ASSERT_TRUE(LoadConfiguration());
  EXPECT_FALSE(sim::file_exists("C:\\Tockwise\\Shutdown.flg"));
}

TEST_F(ConfigTest, RefusesPathsThatDoNotFitBeforeDeletingAnything) {
  const std::string longest = "C:\\" + std::string(495, 'd');  // 498 characters
  const std::string tooLong = longest + "x";
  struct Row {
    const char* name;
    std::string install;
    std::string logPath;  // LogPath value; empty: none
    bool starts;
    const char* message;
  } rows[] = {
      {"longest install directory", longest, "", true, ""},
      {"install directory one too long", tooLong, "", false,
       "Tockwise can't start: the install directory is too long (at most 498 characters)\n"},
      {"longest LogPath", kInstall, longest, true, ""},
      {"LogPath one too long", kInstall, tooLong, false,
       "Tockwise can't start: LogPath in Tockwise.ini is too long (at most 498 characters)\n"},
      {"LogPath longer than its buffer", kInstall, "C:\\" + std::string(600, 'e'), false,
       "Tockwise can't start: LogPath in Tockwise.ini is too long (at most 498 characters)\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    test::ResetProgramState();
    UseInstallDirectory(row.install);
    if (!row.logPath.empty()) sim::make_directory(row.logPath);
    WriteIni(row.logPath.empty() ? "" : "LogPath=" + row.logPath + "\r\n");
    const std::string flag = row.install + "\\Shutdown.flg";
    const std::string log = (row.logPath.empty() ? row.install : row.logPath) + "\\Tockwise.log";
    sim::write_whole_file(flag, "");
    sim::write_whole_file(log, "old\r\n");

    EXPECT_EQ(LoadConfiguration(), row.starts);
    EXPECT_EQ(sim::stdout_text(), row.message);
    EXPECT_EQ(sim::file_exists(flag), !row.starts);
    EXPECT_EQ(sim::read_whole_file(log) == "old\r\n", !row.starts);
  }
}

TEST_F(ConfigTest, BuildFilePathNeverWritesPastItsBuffer) {
  char path[16];
  std::fill(std::begin(path), std::end(path), '#');
  EXPECT_TRUE(BuildFilePath(path, 15, "C:\\ab", "name.ext"));  // 14 characters
  EXPECT_STREQ(path, "C:\\ab\\name.ext");
  EXPECT_EQ(path[15], '#');
  EXPECT_FALSE(BuildFilePath(path, 15, "C:\\abc", "name.ext"));
  EXPECT_STREQ(path, "");  // never a cut path
  EXPECT_EQ(path[15], '#');
}

TEST_F(ConfigTest, LooksUpInstallPath) {
  const std::string longest(511, 'i');
  struct Row {
    const char* name;
    void (*setUp)(const std::string& longest);
    std::string expected;
  } rows[] = {
      {"value present",
       [](const std::string&) {
         sim::set_registry_string(kTockwiseKey, "InstallPath", "D:\\Tockwise\\");
       },
       "D:\\Tockwise\\"},
      {"no Marlwick key", [](const std::string&) {}, ""},
      {"no Tockwise key",
       [](const std::string&) {
         sim::create_registry_key("HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlwick");
       },
       ""},
      {"no value",
       [](const std::string&) { sim::set_registry_string(kTockwiseKey, "Other", "D:\\"); }, ""},
      {"value of another type",
       [](const std::string&) { sim::set_registry_dword(kTockwiseKey, "InstallPath", 0x5c3a44); },
       ""},
      {"REG_EXPAND_SZ: its variables expanded",
       [](const std::string&) {
         sim::set_environment_variable("ProgramFiles", "C:\\Program Files");
         sim::set_registry_expand_string(kTockwiseKey, "InstallPath", "%ProgramFiles%\\Tockwise\\");
       },
       "C:\\Program Files\\Tockwise\\"},
      {"REG_EXPAND_SZ too long once expanded",
       [](const std::string& text) {
         sim::set_environment_variable("Long", text);
         sim::set_registry_expand_string(kTockwiseKey, "InstallPath", "%Long%\\");
       },
       ""},
      {"511 characters",
       [](const std::string& text) { sim::set_registry_string(kTockwiseKey, "InstallPath", text); },
       longest},
      {"512 characters",
       [](const std::string& text) {
         sim::set_registry_string(kTockwiseKey, "InstallPath", text + "j");
       },
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    test::ResetProgramState();
    row.setUp(longest);
    LookUpInstallPath();
    EXPECT_EQ(programState.installDirectory, row.expected);
    if (row.expected.empty()) {  // nothing of a refused value is left behind
      EXPECT_TRUE(std::all_of(std::begin(programState.installDirectory),
                              std::end(programState.installDirectory),
                              [](char ch) { return ch == '\0'; }));
    }
    EXPECT_EQ(sim::open_registry_keys(), 0);
    EXPECT_EQ(sim::bad_registry_closes(), 0);  // closed only when it was opened
  }
}

}  // namespace
