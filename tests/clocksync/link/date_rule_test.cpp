// The receiver's date: read from RMC and ZDA, and judged by the build day.
#include "clocksync/link/date_rule.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "clocksync/link/build_date.h"
#include "clocksync/link/nmea_date.h"
#include "tests/clocksync/test_support.h"

namespace {

using test::WithChecksum;

TEST(NmeaDate, ReadsRmcAndZdaAndNothingElse) {
  struct Row {
    const char* name;
    std::string text;
    bool read;
    int year, month, day;
    std::int32_t secondOfDay;
    const char* source;
  } rows[] = {
      {"RMC", WithChecksum("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
       true, 1994, 3, 23, 45319, "RMC"},
      {"RMC of another talker, year 00", WithChecksum("GNRMC,000000.00,A,,,,,,,010100,,,A"), true,
       2000, 1, 1, 0, "RMC"},
      {"RMC year 79 is 2079", WithChecksum("GPRMC,000000,A,,,,,,,311279,,"), true, 2079, 12, 31, 0,
       "RMC"},
      {"ZDA", WithChecksum("GPZDA,235960.00,31,12,2016,00,00"), true, 2016, 12, 31, 86400, "ZDA"},
      {"RMC status V", WithChecksum("GPRMC,123519,V,,,,,,,230394,,"), false, 0, 0, 0, 0, ""},
      {"RMC without a date", WithChecksum("GPRMC,123519,A,,,,,,,,,"), false, 0, 0, 0, 0, ""},
      {"RMC on 30 February", WithChecksum("GPRMC,123519,A,,,,,,,300224,,"), false, 0, 0, 0, 0, ""},
      {"RMC on 29 February of a leap year", WithChecksum("GPRMC,123519,A,,,,,,,290224,,"), true,
       2024, 2, 29, 45319, "RMC"},
      {"ZDA with a bad checksum", "GPZDA,120000,15,06,2025,00,00*00", false, 0, 0, 0, 0, ""},
      {"ZDA month 13", WithChecksum("GPZDA,120000,15,13,2025,00,00"), false, 0, 0, 0, 0, ""},
      {"ZDA two-digit year", WithChecksum("GPZDA,120000,15,06,25,00,00"), false, 0, 0, 0, 0, ""},
      {"ZDA hour 24", WithChecksum("GPZDA,240000,15,06,2025,00,00"), false, 0, 0, 0, 0, ""},
      {"ZDA without time", WithChecksum("GPZDA,,15,06,2025,00,00"), false, 0, 0, 0, 0, ""},
      {"GGA", WithChecksum("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,"), false, 0, 0,
       0, 0, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    NmeaDate date{1, 1, 1, 1, "x"};
    EXPECT_EQ(ReadNmeaDate(row.text.c_str(), date), row.read);
    if (!row.read) {
      EXPECT_EQ(date.year, 1);  // untouched
      continue;
    }
    EXPECT_EQ(date.year, row.year);
    EXPECT_EQ(date.month, row.month);
    EXPECT_EQ(date.day, row.day);
    EXPECT_EQ(date.secondOfDay, row.secondOfDay);
    EXPECT_STREQ(date.source, row.source);
  }
}

TEST(DateRule, DayNumbersRoundTrip) {
  EXPECT_EQ(DayNumber(1970, 1, 1), 0);
  EXPECT_EQ(DayNumber(1980, 1, 6), 3657);  // GPS time began
  EXPECT_EQ(DayNumber(2019, 4, 7) - DayNumber(1999, 8, 22), kRolloverDays);
  EXPECT_EQ(DayNumber(2000, 3, 1) - DayNumber(2000, 2, 28), 2);
  EXPECT_EQ(DayNumber(2100, 3, 1) - DayNumber(2100, 2, 28), 1);
  for (std::int64_t day = DayNumber(1979, 12, 1); day < DayNumber(2101, 1, 1); day += 13) {
    int year = 0;
    int month = 0;
    int dayOfMonth = 0;
    CivilDate(day, year, month, dayOfMonth);
    ASSERT_EQ(DayNumber(year, month, dayOfMonth), day) << year << "-" << month << "-" << dayOfMonth;
  }
}

TEST(DateRule, JudgesByTheBuildDay) {
  const std::int64_t build = DayNumber(2026, 12, 13);
  struct Row {
    const char* name;
    NmeaDate date;
    DateFix fix;
    std::int64_t day;  // as judged
    int rollovers;
  } rows[] = {
      {"the build day", {2026, 12, 13, 0, "RMC"}, DateFix::kAsSent, build, 0},
      {"after the build", {2030, 1, 1, 0, "RMC"}, DateFix::kAsSent, DayNumber(2030, 1, 1), 0},
      {"one 1024-week rollover",
       {2007, 4, 29, 0, "RMC"},
       DateFix::kMovedForward,
       DayNumber(2007, 4, 29) + kRolloverDays,
       1},
      {"the day before the build",
       {2026, 12, 12, 0, "RMC"},
       DateFix::kMovedForward,
       DayNumber(2026, 12, 12) + kRolloverDays,
       1},
      {"two rollovers",
       {1988, 1, 1, 0, "ZDA"},
       DateFix::kMovedForward,
       DayNumber(1988, 1, 1) + 2 * kRolloverDays,
       2},
      {"20 years after the build",
       {2046, 12, 13, 0, "ZDA"},
       DateFix::kAsSent,
       DayNumber(2046, 12, 13),
       0},
      {"a day more", {2046, 12, 14, 0, "ZDA"}, DateFix::kRefused, DayNumber(2046, 12, 14), 0},
      {"before GPS began", {1979, 12, 31, 0, "ZDA"}, DateFix::kRefused, DayNumber(1979, 12, 31), 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const JudgedDate judged = JudgeNmeaDate(row.date, build);
    EXPECT_EQ(judged.fix, row.fix);
    EXPECT_EQ(judged.dayNumber, row.day);
    EXPECT_EQ(judged.rollovers, row.rollovers);
  }
}

TEST(DateRule, DaysApartRoundsToTheNearestDay) {
  constexpr std::int64_t kDay = kSecondsPerDay;
  const std::int64_t pc = 20000 * kDay + 43200;  // noon
  struct Row {
    const char* name;
    std::int64_t receiver;
    std::int64_t days;
  } rows[] = {
      {"same time", pc, 0},
      {"12 h 10 s later, just across midnight", 20001 * kDay + 10, 1},
      {"11 h 59 m later", pc + kDay / 2 - 60, 0},
      {"12 h later", pc + kDay / 2, 1},
      {"a day later", pc + kDay, 1},
      {"a day earlier", pc - kDay, -1},
      {"12 h 1 m earlier", pc - kDay / 2 - 60, -1},
      {"a year later", pc + 365 * kDay + 5, 365},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DaysApart(row.receiver, pc), row.days);
  }
  // A PC a second before midnight and a receiver a second after it.
  EXPECT_EQ(DaysApart(20001 * kDay + 1, 20001 * kDay - 1), 0);
}

// The build's day, as CMake gave it: not after today, and not before the
// year this rule was written.
TEST(DateRule, TheBuildDayIsTheBuilds) {
  const std::int64_t today = static_cast<std::int64_t>(std::time(nullptr)) / kSecondsPerDay;
  EXPECT_LE(BuildDay(), today + 1);
  EXPECT_GE(BuildDay(), DayNumber(2026, 1, 1));
}

}  // namespace
