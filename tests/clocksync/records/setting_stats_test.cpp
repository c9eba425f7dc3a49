// The statistics file: a row per setting, kept across runs, bounded, and
// nothing else changed, on the simulated platform.
#include "clocksync/records/setting_stats.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "clocksync/config.h"
#include "clocksync/diagnostics/diagnostics.h"
#include "clocksync/gga_sync.h"
#include "clocksync/settings/receiver_settings.h"
#include "clocksync/settings/state.h"
#include "platform/files.h"
#include "platform/sim/sim.h"
#include "tests/clocksync/test_support.h"

namespace {

using platform::SystemTime;
using test::Time;
using test::WithChecksum;

constexpr char kDir[] = "C:\\Tockwise";
constexpr char kIni[] = "C:\\Tockwise\\Tockwise.ini";
constexpr char kLog[] = "C:\\Tockwise\\Tockwise.log";
constexpr char kStats[] = "C:\\Tockwise\\Tockwise-stats.csv";
constexpr char kOld[] = "C:\\Tockwise\\Tockwise-stats.old.csv";
const std::string kHeader = kStatsHeader;

std::string Gga(const std::string& timeField, const std::string& rest = "1,08,0.9",
                const std::string& talker = "GP") {
  return WithChecksum(talker + "GGA," + timeField + ",4807.038,N,01131.000,E," + rest +
                      ",545.4,M,46.9,M,,");
}

class SettingStatsTest : public testing::Test {
 protected:
  void SetUp() override {
    sim::reset();
    test::ResetProgramState();
    receiverSettings = ReceiverSettings{};
    sim::make_directory(kDir);
    std::snprintf(programState.installDirectory, kPathSize, "%s", kDir);
    std::snprintf(programState.logPath, kPathSize, "%s", kLog);
    programState.syncIntervalMinutes = 60;
    sim::write_whole_file(kIni, "[Tockwise]\r\nStatistics=1\r\n");
    LoadStatisticsSetting(kIni, kDir);
    sim::set_utc(Time(2024, 3, 5, 12, 35, 19, 700));
    sim::set_tick_count(5000);
  }

  // A setting of the clock, as the next run makes it: the interval is over.
  static void SetFrom(const std::string& text) {
    programState.lastSyncTick = 0;
    SyncClockFromGga(text.c_str());
  }
};

// The row of the sentence 123519 set at 12:35:19.700 with the default offset.
const char kRow[] = "2024-03-05T12:35:20.000Z,300,0,1000,GP,1,08,0.9,60,300000,precise\r\n";

TEST_F(SettingStatsTest, EachColumnHoldsItsValue) {
  struct Row {
    const char* name;
    SystemTime pcClock;
    std::string text;
    std::int32_t offsetMs;
    std::int32_t interval;
    std::uint64_t setTakesUs;
    std::string row;
  } rows[] = {
      {"PC clock behind: correction positive", Time(2024, 3, 5, 12, 35, 19, 700), Gga("123519"),
       1000, 60, 0, kRow},
      {"PC clock ahead: correction negative, 5 Hz fraction", Time(2024, 3, 5, 12, 35, 20, 337),
       Gga("123519.20"), 500, 0, 0,
       "2024-03-05T12:35:19.700Z,-637,0,500,GP,1,08,0.9,0,-637000,precise\r\n"},
      {"own delay of the setting", Time(2024, 3, 5, 12, 35, 19, 700), Gga("123519"), 1000, 60, 3400,
       "2024-03-05T12:35:20.000Z,300,3,1000,GP,1,08,0.9,60,300000,precise\r\n"},
      {"negative offset: the age is below zero", Time(2024, 3, 5, 12, 35, 19, 600),
       Gga("123519.809"), -250, 60, 0,
       "2024-03-05T12:35:19.559Z,-41,0,-250,GP,1,08,0.9,60,-41000,precise\r\n"},
      {"across midnight, the date of the value", Time(2024, 12, 31, 23, 59, 59, 900), Gga("000000"),
       1000, -1, 0, "2025-01-01T00:00:01.000Z,1100,0,1000,GP,1,08,0.9,-1,1100000,precise\r\n"},
      {"other talker and fix, fields as sent", Time(2024, 3, 5, 12, 35, 19, 700),
       Gga("123519", "2,12,1.25", "GN"), 1000, 60, 0,
       "2024-03-05T12:35:20.000Z,300,0,1000,GN,2,12,1.25,60,300000,precise\r\n"},
      {"empty fields stay empty", Time(2024, 3, 5, 12, 35, 19, 700), Gga("123519", "1,,"), 1000, 60,
       0, "2024-03-05T12:35:20.000Z,300,0,1000,GP,1,,,60,300000,precise\r\n"},
      {"a quote, a formula and a long field are made safe", Time(2024, 3, 5, 12, 35, 19, 700),
       Gga("123519", "1,\"08\"," + std::string("=1+2") + std::string(40, '9')), 1000, 60, 0,
       "2024-03-05T12:35:20.000Z,300,0,1000,GP,1,?08?,?1+2" + std::string(28, '9') +
           ",60,300000,precise\r\n"},
      {"a control character and a high byte", Time(2024, 3, 5, 12, 35, 19, 700),
       Gga("123519", "1,0\r8,0.9\xB0"), 1000, 60, 0,
       "2024-03-05T12:35:20.000Z,300,0,1000,GP,1,0?8,0.9?,60,300000,precise\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    ASSERT_TRUE(ParseTalkers("GP,GN", receiverSettings));
    ASSERT_TRUE(ParseFixQualities("1,2", receiverSettings));
    receiverSettings.timeOffsetMs = row.offsetMs;
    programState.syncIntervalMinutes = row.interval;
    sim::set_utc(row.pcClock);
    sim::set_time_takes_us(row.setTakesUs);

    SetFrom(row.text);

    EXPECT_EQ(sim::read_whole_file(kStats), kHeader + row.row);
  }
}

TEST_F(SettingStatsTest, RowsAreKeptAcrossRunsAndTheFileStaysBounded) {
  const std::string row = kRow;
  const std::string filler = "2024-03-05T11:35:20.000Z,12,0,1000,GP,1,08,0.9,60\r\n";
  // A file of header and filler rows, size bytes or a little less.
  auto fileOf = [&](std::size_t size) {
    std::string bytes = kHeader;
    while (bytes.size() + filler.size() + 2 <= size) bytes += filler;
    return bytes + std::string(size - bytes.size() - 2, '9') + "\r\n";
  };
  const std::string fullUpTo = fileOf(kStatsFileLimit - row.size());
  const std::string oneTooMany = fileOf(kStatsFileLimit - row.size() + 1);
  const std::string foreign = std::string(3000, 'x');
  const std::string wholeMsHeader =
      "utc,correction_ms,delay_ms,age_ms,talker,quality,satellites,hdop,interval_min\r\n";
  const std::string wholeMs = wholeMsHeader + filler;
  // An older Tockwise's file as it rotated it, and the settings after it.
  const std::string earlier = "2024-03-01T10:35:20.000Z,40,0,1000,GP,1,08,0.9,60\r\n";
  const std::string rotated = wholeMsHeader + earlier;
  const std::string later = "2024-03-05T11:35:20.000Z,-7,0,1000,GP,1,08,0.9,60\r\n";
  const std::string rotatedCut = rotated + "2024-03-0";
  const std::string rotatedCopied = rotated + filler;
  struct Row {
    const char* name;
    const char* before;     // nullptr: no file
    std::string bytes;      // the file before
    const char* oldBefore;  // the old file before; nullptr: none
    std::string after;
    std::string oldAfter;  // "" : no old file
  } rows[] = {
      {"a new file begins with the header", nullptr, "", nullptr, kHeader + row, ""},
      {"appended after the rows of an earlier run", "", kHeader + filler, nullptr,
       kHeader + filler + row, ""},
      {"an empty file gets the header", "", "", nullptr, kHeader + row, ""},
      {"a row cut short is cut off", "", kHeader + filler + "2024-03-05T12:3", nullptr,
       kHeader + filler + row, ""},
      {"a row cut after its carriage return is cut off", "",
       kHeader + filler + filler.substr(0, filler.size() - 1), nullptr, kHeader + filler + row, ""},
      {"a header cut short is begun again", "", "utc,corr", nullptr, kHeader + row, ""},
      {"up to the limit it grows", "", fullUpTo, nullptr, fullUpTo + row, ""},
      {"past the limit it is moved aside", "", oneTooMany, nullptr, kHeader + row, oneTooMany},
      {"moved aside over an older one", "", oneTooMany, "older", kHeader + row, oneTooMany},
      {"a file with no line end in its tail is moved aside, not cut", "", foreign, nullptr,
       kHeader + row, foreign},
      {"a file with the header before correction_us is moved aside whole", "", wholeMs, nullptr,
       kHeader + row, wholeMs},
      {"its rows follow an old file's, which is kept", "", wholeMs + later, rotated.c_str(),
       kHeader + row, rotated + filler + later},
      {"after an old file's row cut short", "", wholeMs, rotatedCut.c_str(), kHeader + row,
       rotated + filler},
      {"a copy cut short by a power loss goes on where it stopped", "", wholeMs + later,
       rotatedCopied.c_str(), kHeader + row, rotated + filler + later},
      {"an old file that is not ours is replaced", "", wholeMs, "older", kHeader + row, wholeMs},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SetUp();
    if (r.before != nullptr) sim::write_whole_file(kStats, r.bytes);
    if (r.oldBefore != nullptr) sim::write_whole_file(kOld, r.oldBefore);

    SetFrom(Gga("123519"));

    const std::string after = sim::read_whole_file(kStats);
    EXPECT_EQ(after.size(), r.after.size());
    EXPECT_TRUE(after == r.after);
    EXPECT_LE(after.size(), kStatsFileLimit);
    EXPECT_EQ(sim::file_exists(kOld), !r.oldAfter.empty());
    EXPECT_TRUE(sim::read_whole_file(kOld) == r.oldAfter);
    EXPECT_EQ(sim::open_handle_count(), 0);
  }
}

// The PC clock is read below the millisecond where Windows can: a clock
// 0.4 ms past 19.700 gives 299.6 ms, not the 300 a cut reading gives (a
// +0.5 ms that never cancels: -500 ppm at one setting a second). Without the
// precise reading the clock moves with its tick, and the row says so.
TEST_F(SettingStatsTest, TheCorrectionToTheMicrosecondAndHowTheClockWasRead) {
  struct Row {
    const char* name;
    sim::PcClock clock;
    std::uint64_t afterUs;  // past 12:35:19.700
    std::string row;
  } rows[] = {
      {"precise",
       {0, 0, 86400, 15625, true},
       400,
       "2024-03-05T12:35:20.000Z,299,0,1000,GP,1,08,0.9,60,299600,precise\r\n"},
      {"with the tick: the reading still shows 19.700",
       {0, 0, 86400, 15625, false},
       9400,
       "2024-03-05T12:35:20.000Z,300,0,1000,GP,1,08,0.9,60,300000,tick\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    sim::set_pc_clock(row.clock);
    sim::advance_us(row.afterUs);
    SetFrom(Gga("123519"));
    EXPECT_EQ(sim::read_whole_file(kStats), kHeader + row.row);
  }
}

TEST_F(SettingStatsTest, ARestartAppends) {
  SetFrom(Gga("123519"));
  // The next run reads its settings again; the file is not begun afresh.
  ASSERT_TRUE(LoadConfiguration());
  sim::set_utc(Time(2024, 3, 5, 13, 35, 19, 650));
  SetFrom(Gga("133519"));
  EXPECT_EQ(
      sim::read_whole_file(kStats),
      kHeader + kRow + "2024-03-05T13:35:20.000Z,350,0,1000,GP,1,08,0.9,60,350000,precise\r\n");
}

// A file that cannot be written is named once a run, by one diagnostic line
// in the log and on the console, and costs nothing else: every setting is
// still made, shown and logged.
TEST_F(SettingStatsTest, AFileThatCannotBeWrittenIsNamedOnce) {
  const std::string line =
      "the statistics file cannot be written (error %u), so settings are missing from it; check "
      "that the log's folder exists and may be written: C:\\Tockwise\\Tockwise-stats.csv";
  struct Row {
    const char* name;
    void (*arrange)();
    unsigned error;
  } rows[] = {
      {"the folder is gone", [] { sim::remove_directory(kDir); }, 3},
      {"the file is read-only",
       [] {
         sim::write_whole_file(kStats, kHeader);
         sim::set_read_only(kStats, true);
       },
       5},
      {"another program holds it",
       [] {
         sim::write_whole_file(kStats, kHeader);
         ASSERT_NE(sim::open_as_other_process(kStats, platform::kGenericRead, 0),
                   platform::kInvalidHandle);
       },
       32},
      {"the old file cannot be replaced",
       [] {
         sim::write_whole_file(kStats, std::string(kStatsFileLimit - 2, 'x') + "\r\n");
         sim::write_whole_file(kOld, "older");
         sim::open_as_other_process(kOld, platform::kGenericRead, platform::kFileShareRead);
       },
       32},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    sim::write_whole_file(kLog, "");
    row.arrange();
    const std::string before = sim::read_whole_file(kStats);
    for (int i = 0; i < 3; ++i) {
      sim::advance_ms(1000);
      SetFrom(Gga("123519"));
      CheckDiagnostics();
    }
    char expected[400];
    std::snprintf(expected, sizeof expected, line.c_str(), row.error);
    const std::string shown = sim::stdout_text();
    EXPECT_EQ(sim::set_time_successes(), 3);
    EXPECT_EQ(shown.find(expected), shown.rfind(expected));
    EXPECT_NE(shown.find(std::string(expected) + "\n"), std::string::npos);
    const std::string log = sim::read_whole_file(kLog);
    if (row.error != 3) {  // a log in the folder that is gone is lost with it
      EXPECT_NE(log.find(std::string(expected) + "\r\n"), std::string::npos);
      EXPECT_EQ(log.find(expected), log.rfind(expected));
    }
    EXPECT_EQ(sim::read_whole_file(kStats), before);
  }
}

TEST_F(SettingStatsTest, InServiceModeTheLineGoesToTheLogOnly) {
  StartDiagnostics(false);
  sim::write_whole_file(kStats, kHeader);
  sim::set_read_only(kStats, true);
  SetFrom(Gga("123519"));
  CheckDiagnostics();
  EXPECT_EQ(sim::stdout_text(), "System time synchronized at 12:35:19z (" + Gga("123519") + ")\n");
  EXPECT_NE(sim::read_whole_file(kLog).find("the statistics file cannot be written (error 5)"),
            std::string::npos);
}

TEST_F(SettingStatsTest, AFileThatCanBeWrittenAgainGetsTheNextRow) {
  sim::write_whole_file(kStats, kHeader);
  const platform::Handle held = sim::open_as_other_process(kStats, platform::kGenericRead, 0);
  ASSERT_NE(held, platform::kInvalidHandle);
  SetFrom(Gga("123519"));
  EXPECT_EQ(sim::read_whole_file(kStats), kHeader);
  platform::close_handle(held);
  sim::set_utc(Time(2024, 3, 5, 12, 35, 19, 700));
  SetFrom(Gga("123519"));
  EXPECT_EQ(sim::read_whole_file(kStats), kHeader + kRow);
}

// The key, read at start: 1 on; 0 or missing off; anything else named on the
// console as the other keys are, and off. The console and the log are the
// same with the file on as without it.
TEST_F(SettingStatsTest, TheKeyTurnsTheFileOnAndChangesNothingElse) {
  struct Row {
    const char* name;
    const char* ini;
    bool on;
    std::string warning;
  } rows[] = {
      {"missing", "", false, ""},
      {"0", "Statistics=0\r\n", false, ""},
      {"1", "Statistics=1\r\n", true, ""},
      {"1 between blanks", "Statistics = 1 \r\n", true, ""},
      {"yes", "Statistics=yes\r\n", false,
       "Tockwise.ini: Statistics \"yes\" is not 0 or 1; using 0\n"},
      {"2", "Statistics=2\r\n", false, "Tockwise.ini: Statistics \"2\" is not 0 or 1; using 0\n"},
      {"01", "Statistics=01\r\n", false,
       "Tockwise.ini: Statistics \"01\" is not 0 or 1; using 0\n"},
      {"empty", "Statistics=\r\n", false, "Tockwise.ini: Statistics \"\" is not 0 or 1; using 0\n"},
  };
  std::string consoleOff;
  std::string logOff;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    TurnStatisticsOff();
    sim::write_whole_file(kIni, std::string("[Tockwise]\r\n") + row.ini);
    ASSERT_TRUE(LoadConfiguration());
    EXPECT_EQ(sim::stdout_text(), row.warning);
    sim::clear_stdout();
    sim::set_utc(Time(2024, 3, 5, 12, 35, 19, 700));
    SetFrom(Gga("123519"));
    CheckDiagnostics();

    EXPECT_EQ(sim::file_exists(kStats), row.on);
    EXPECT_EQ(sim::read_whole_file(kStats), row.on ? kHeader + kRow : "");
    if (consoleOff.empty()) {
      consoleOff = sim::stdout_text();
      logOff = sim::read_whole_file(kLog);
    }
    EXPECT_EQ(sim::stdout_text(), consoleOff);
    EXPECT_EQ(sim::read_whole_file(kLog), logOff);
  }
}

}  // namespace
