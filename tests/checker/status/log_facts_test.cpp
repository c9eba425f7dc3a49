// The log as --status reads it, on small logs where each rule shows: lines
// put on the calendar by the log's write time across midnight and a clock
// set back over it, lines that are not the log's form, a cut last line, and
// which problem is going on.
#include "checker/status/log_facts.h"

#include <gtest/gtest.h>

#include <string>

#include "clocksync/link/date_rule.h"

namespace {

constexpr std::int64_t kDayMs = 86400000;

std::int64_t Ms(int day, int hour, int minute, int second, int milli) {
  return (DayNumber(2026, 12, day) * kDayMs) + ((hour * 60 + minute) * 60 + second) * 1000 + milli;
}

LogFacts facts;

void Read(const std::string& log) {
  StartLogFacts(facts);
  AddLogBytes(facts, log.data(), static_cast<std::uint32_t>(log.size()));
}

TEST(StatusLog, LinesPutOnTheCalendarByTheWriteTime) {
  const struct Row {
    const char* name;
    std::string log;
    std::int64_t writtenMs;
    std::int64_t startedMs;
    std::int64_t settingMs;
  } rows[] = {
      {"one day",
       "08:00:00.000z Program startup\r\n"
       "08:00:01.296z System time synchronized at 08:00:01z (GPGGA,...)\n\r\n",
       Ms(14, 8, 0, 1, 296), Ms(14, 8, 0, 0, 0), Ms(14, 8, 0, 1, 296)},
      {"across midnight",
       "23:59:58.000z Program startup\r\n"
       "00:00:02.296z System time synchronized at 00:00:02z (GPGGA,...)\n\r\n",
       Ms(15, 0, 0, 2, 296), Ms(14, 23, 59, 58, 0), Ms(15, 0, 0, 2, 296)},
      // A file system that stamps in 2 s steps, rounded up, puts the write on
      // the next day.
      {"the last line just before midnight, the write stamped after it",
       "23:59:58.000z Program startup\r\n"
       "23:59:59.900z System time synchronized at 23:59:59z (GPGGA,...)\n\r\n",
       Ms(15, 0, 0, 0, 0), Ms(14, 23, 59, 58, 0), Ms(14, 23, 59, 59, 900)},
      {"the clock set back across midnight, then on again",
       "00:00:10.000z Program startup\r\n"
       "23:59:50.296z System time synchronized at 23:59:50z (GPGGA,...)\n\r\n"
       "00:00:05.000z Program shutdown\r\n",
       Ms(15, 0, 0, 5, 0), Ms(15, 0, 0, 10, 0), Ms(14, 23, 59, 50, 296)},
      {"days of lines",
       "08:00:00.000z Program startup\r\n"
       "20:00:00.000z COM3 is open\r\n"
       "07:00:00.000z COM3 is open\r\n"
       "19:00:00.000z COM3 is open\r\n"
       "06:00:00.000z System time synchronized at 06:00:00z (GPGGA,...)\n\r\n",
       Ms(16, 6, 0, 0, 0), Ms(14, 8, 0, 0, 0), Ms(16, 6, 0, 0, 0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Read(row.log);
    ASSERT_TRUE(facts.started.known);
    ASSERT_TRUE(facts.lastSetting.known);
    EXPECT_EQ(LogTimeMs(facts, facts.started, row.writtenMs), row.startedMs);
    EXPECT_EQ(LogTimeMs(facts, facts.lastSetting, row.writtenMs), row.settingMs);
  }
}

TEST(StatusLog, LinesNotOfTheLogsFormAndACutLastLine) {
  Read(
      "08:00:00.000z Program startup\r\n"
      "8:00:01.000z System time synchronized at 08:00:01z (stamp of one hour digit)\r\n"
      "08:00:02.000Z System time synchronized at 08:00:02z (capital Z)\r\n"
      "24:00:03.000z System time synchronized at 24:00:03z (no such hour)\r\n" +
      std::string(2000, 'x') +
      "\r\n"
      "08:00:04.000z System time synchronized at 08:00:04z (the one that counts)\n\r\n"
      "08:00:05.000z System time synchronized at 08:00:05z (cut by a power loss)");
  EXPECT_EQ(facts.lines, 2);
  EXPECT_EQ(facts.settings, 1);
  EXPECT_EQ(facts.lastSetting.msOfDay, 8 * 3600000 + 4000);
}

TEST(StatusLog, WhichProblemGoesOnAndWhichEnded) {
  Read(
      "08:00:00.000z Tockwise.log continues from Tockwise.old.log\r\n"
      "08:00:10.000z no data from the receiver on COM3 for 10 s: is it connected and powered, "
      "and is COM3 its port?\r\n"
      "08:00:20.000z Windows refuses to set the clock (error 1314): this account may not set "
      "the clock; run Tockwise as administrator, or as the service\r\n"
      "08:00:30.000z data arrives from the receiver on COM3\r\n"
      "08:00:40.000z Clock steering started\r\n"
      "08:05:40.000z Clock steering locked: error +0.4 ms, rate -12.3 ppm\r\n");
  EXPECT_TRUE(facts.continued);
  EXPECT_TRUE(facts.link.ended);
  EXPECT_EQ(std::string(facts.link.end), "data arrives from the receiver on COM3");
  EXPECT_EQ(facts.link.endedAt.msOfDay, 8 * 3600000 + 30000);
  EXPECT_TRUE(facts.refusal.named);
  EXPECT_FALSE(facts.refusal.ended);
  EXPECT_EQ(static_cast<int>(facts.lastNamed), static_cast<int>(LogLineKind::kRefusal));
  EXPECT_TRUE(facts.steering);
  EXPECT_TRUE(facts.locked);
  EXPECT_DOUBLE_EQ(facts.lockErrorMs, 0.4);
  EXPECT_DOUBLE_EQ(facts.lockRatePpm, -12.3);
  const std::string more =
      "08:06:00.000z the clock is set again\r\n08:07:00.000z Clock steering released\r\n";
  AddLogBytes(facts, more.data(), static_cast<std::uint32_t>(more.size()));
  EXPECT_TRUE(facts.refusal.ended);
  EXPECT_FALSE(facts.steering);
}

}  // namespace
