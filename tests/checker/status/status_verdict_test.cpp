// The verdict of --status where the two files disagree or the time is at its
// limit: which setting counts, and the exit code a script reads.
#include <gtest/gtest.h>

#include <string>

#include "checker/status/status.h"
#include "clocksync/link/date_rule.h"

namespace {

constexpr std::int64_t kMinuteMs = 60000;
// 2026-12-14 08:00:00 UTC.
const std::int64_t kEightMs = DayNumber(2026, 12, 14) * 86400000 + 8 * 3600000;

StatsTable table;
LogFacts log;

struct Row {
  const char* name;
  const char* logText;   // Tockwise.log, written at 08:00:00; null: no log
  const char* statsRow;  // the file's one row; null: no file
  std::int64_t nowMs;
  StatusVerdict verdict;
  std::int64_t setMs;  // the last setting it names
  bool correctionKnown;
};

TEST(StatusVerdict, WhichSettingCountsAndTheExitCode) {
  const char* const kSetAt0800 =
      "07:59:00.000z Program startup\r\n"
      "08:00:00.020z System time synchronized at 07:59:59z (GPGGA,...)\n\r\n";
  const char* const kRow0800 = "2026-12-14T08:00:00.000Z,-37,1,1000,GP,1,08,0.9,60,-37512,precise";
  const Row rows[] = {
      {"log and row: one setting, the row's correction", kSetAt0800, kRow0800,
       kEightMs + 10 * kMinuteMs, StatusVerdict::kKept, kEightMs, true},
      {"at twice the interval and 5 minutes", kSetAt0800, kRow0800, kEightMs + 125 * kMinuteMs,
       StatusVerdict::kKept, kEightMs, true},
      {"a minute more", kSetAt0800, kRow0800, kEightMs + 126 * kMinuteMs, StatusVerdict::kStale,
       kEightMs, true},
      {"the log's setting later than the file's row (rows not written)", kSetAt0800,
       "2026-12-14T07:00:00.000Z,-37,1,1000,GP,1,08,0.9,60,-37512,precise",
       kEightMs + 10 * kMinuteMs, StatusVerdict::kKept, kEightMs + 20, false},
      {"a row a year ahead of the PC clock now", nullptr,
       "2027-12-14T08:00:00.000Z,-37,1,1000,GP,1,08,0.9,60,-37512,precise",
       kEightMs + 10 * kMinuteMs, StatusVerdict::kStale, kEightMs + 365 * 86400000LL, true},
      {"the log alone, no setting", "07:59:00.000z Program startup\r\n", nullptr,
       kEightMs + 10 * kMinuteMs, StatusVerdict::kNeverSet, 0, false},
      {"steering, and the receiver's problem going on",
       "07:59:00.000z Program startup\r\n"
       "07:59:05.000z Clock steering started\r\n"
       "07:59:50.000z no data from the receiver on COM3 for 10 s: is it connected and powered, "
       "and is COM3 its port?\r\n",
       nullptr, kEightMs + 10 * kMinuteMs, StatusVerdict::kNeverSet, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Status status{};
    status.nowMs = row.nowMs;
    status.service = platform::ServiceState::kRunning;
    status.intervalMin = 60;
    if (row.logText != nullptr) {
      StartLogFacts(log);
      const std::string text = row.logText;
      AddLogBytes(log, text.data(), static_cast<std::uint32_t>(text.size()));
      status.log = &log;
      status.logWrittenMs = kEightMs + 100;
    }
    if (row.statsRow != nullptr) {
      ResetStatsTable(table);
      ASSERT_TRUE(ParseStatsRow(row.statsRow, table.rows[0]));
      table.count = 1;
      status.stats = &table;
    }
    DecideStatus(status);
    EXPECT_EQ(static_cast<int>(status.verdict), static_cast<int>(row.verdict));
    if (row.setMs == 0) {
      EXPECT_FALSE(status.setKnown);
      continue;
    }
    EXPECT_EQ(status.setMs, row.setMs);
    EXPECT_EQ(status.correctionKnown, row.correctionKnown);
    if (row.correctionKnown) {
      EXPECT_DOUBLE_EQ(status.correctionMs, -37.512);
    }
  }
}

TEST(StatusVerdict, NotRunningComesFirst) {
  Status status{};
  status.service = platform::ServiceState::kStopped;
  DecideStatus(status);
  EXPECT_EQ(static_cast<int>(status.verdict), static_cast<int>(StatusVerdict::kNotRunning));
  status.window = true;  // Tockwise by hand, no setting yet
  DecideStatus(status);
  EXPECT_EQ(static_cast<int>(status.verdict), static_cast<int>(StatusVerdict::kNeverSet));
}

}  // namespace
