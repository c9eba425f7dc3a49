// What the logic relies on from the time operations. Built natively against
// the simulation and cross-built against Win32 (run under Wine): the same rows
// must pass on both.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/clock.h"
#include "tests/platform/under_wine.h"

namespace {

// Wine's calendar check is looser than Windows' in two places the logic never
// reaches (the date always comes from the PC clock): it takes 29 February of
// a common year and the year 30828. Those rows state Windows' behaviour and
// are skipped under Wine.
using test::UnderWine;

using platform::FileTime;
using platform::SystemTime;

SystemTime T(int y, int mo, int d, int h, int mi, int s, int ms) {
  return SystemTime{
      static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(mo), 0,
      static_cast<std::uint16_t>(d), static_cast<std::uint16_t>(h),  static_cast<std::uint16_t>(mi),
      static_cast<std::uint16_t>(s), static_cast<std::uint16_t>(ms)};
}

std::uint64_t Units(const FileTime& ft) {
  return (std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
}

FileTime FromUnits(std::uint64_t units) {
  return FileTime{static_cast<std::uint32_t>(units), static_cast<std::uint32_t>(units >> 32)};
}

TEST(ContractClock, SystemTimeToFileTimeAcceptsOnlyValidMembers) {
  struct Row {
    const char* name;
    SystemTime time;
    bool ok;
    bool windowsOnly = false;
  } rows[] = {
      {"ordinary", T(2024, 3, 5, 12, 35, 20, 0), true},
      {"last moment of a day", T(2024, 3, 5, 23, 59, 59, 999), true},
      {"hour 24", T(2024, 3, 5, 24, 0, 0, 0), false},
      {"minute 60", T(2024, 3, 5, 12, 60, 0, 0), false},
      {"leap second 60", T(2024, 3, 5, 23, 59, 60, 0), false},
      {"millisecond 1000", T(2024, 3, 5, 12, 0, 0, 1000), false},
      {"hour cut from -1", T(2024, 3, 5, 0xFFFF, 0, 0, 0), false},
      {"29 February of a leap year", T(2024, 2, 29, 0, 0, 0, 0), true},
      {"29 February of a common year", T(2023, 2, 29, 0, 0, 0, 0), false, true},
      {"29 February 1900", T(1900, 2, 29, 0, 0, 0, 0), false, true},
      {"29 February 2000", T(2000, 2, 29, 0, 0, 0, 0), true},
      {"31 April", T(2024, 4, 31, 0, 0, 0, 0), false},
      {"day 0", T(2024, 4, 0, 0, 0, 0, 0), false},
      {"month 0", T(2024, 0, 1, 0, 0, 0, 0), false},
      {"month 13", T(2024, 13, 1, 0, 0, 0, 0), false},
      {"year 1600", T(1600, 12, 31, 0, 0, 0, 0), false},
      {"year 1601", T(1601, 1, 1, 0, 0, 0, 0), true},
      {"year 30827", T(30827, 12, 31, 23, 59, 59, 999), true},
      {"year 30828", T(30828, 1, 1, 0, 0, 0, 0), false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.windowsOnly && UnderWine()) continue;
    FileTime ft{};
    EXPECT_EQ(platform::system_time_to_file_time(row.time, ft), row.ok);
  }
}

TEST(ContractClock, FileTimeCountsFrom1601AndIgnoresDayOfWeek) {
  FileTime ft{};
  ASSERT_TRUE(platform::system_time_to_file_time(T(1601, 1, 1, 0, 0, 0, 0), ft));
  EXPECT_EQ(Units(ft), 0u);
  SystemTime t = T(2024, 3, 5, 12, 35, 20, 0);
  t.wDayOfWeek = 6;  // wrong on purpose: it plays no part
  ASSERT_TRUE(platform::system_time_to_file_time(t, ft));
  EXPECT_EQ(Units(ft), 133541157200000000ull);
}

TEST(ContractClock, OneSecondCarriesThroughEveryMember) {
  struct Row {
    const char* name;
    SystemTime before;
    SystemTime after;
    int dayOfWeek;
  } rows[] = {
      {"second", T(2024, 3, 5, 12, 35, 19, 0), T(2024, 3, 5, 12, 35, 20, 0), 2},
      {"minute", T(2024, 3, 5, 12, 35, 59, 0), T(2024, 3, 5, 12, 36, 0, 0), 2},
      {"hour", T(2024, 3, 5, 12, 59, 59, 0), T(2024, 3, 5, 13, 0, 0, 0), 2},
      {"day", T(2024, 3, 5, 23, 59, 59, 0), T(2024, 3, 6, 0, 0, 0, 0), 3},
      {"into 29 February", T(2024, 2, 28, 23, 59, 59, 0), T(2024, 2, 29, 0, 0, 0, 0), 4},
      {"over 28 February", T(2023, 2, 28, 23, 59, 59, 0), T(2023, 3, 1, 0, 0, 0, 0), 3},
      {"month", T(2024, 4, 30, 23, 59, 59, 0), T(2024, 5, 1, 0, 0, 0, 0), 3},
      {"year", T(2024, 12, 31, 23, 59, 59, 0), T(2025, 1, 1, 0, 0, 0, 0), 3},
      {"first second", T(1601, 1, 1, 0, 0, 0, 0), T(1601, 1, 1, 0, 0, 1, 0), 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FileTime ft{};
    ASSERT_TRUE(platform::system_time_to_file_time(row.before, ft));
    SystemTime result{};
    ASSERT_TRUE(platform::file_time_to_system_time(FromUnits(Units(ft) + 10000000), result));
    EXPECT_EQ(result.wYear, row.after.wYear);
    EXPECT_EQ(result.wMonth, row.after.wMonth);
    EXPECT_EQ(result.wDay, row.after.wDay);
    EXPECT_EQ(result.wHour, row.after.wHour);
    EXPECT_EQ(result.wMinute, row.after.wMinute);
    EXPECT_EQ(result.wSecond, row.after.wSecond);
    EXPECT_EQ(result.wMilliseconds, 0);
    EXPECT_EQ(result.wDayOfWeek, row.dayOfWeek);
  }
}

TEST(ContractClock, FileTimeToSystemTimeKeepsMilliseconds) {
  SystemTime result{};
  ASSERT_TRUE(platform::file_time_to_system_time(FromUnits(133541157200000000ull + 70000), result));
  EXPECT_EQ(result.wMilliseconds, 7);
  EXPECT_EQ(result.wSecond, 20);
}

TEST(ContractClock, FileTimeToSystemTimeRefusesTheTopBit) {
  SystemTime result{};
  EXPECT_FALSE(platform::file_time_to_system_time(FromUnits(0x8000000000000000ull), result));
}

TEST(ContractClock, TheClockReadsAValidUtcTimeAndTakesItBack) {
  SystemTime now{};
  platform::get_system_time(now);
  FileTime ft{};
  EXPECT_TRUE(platform::system_time_to_file_time(now, ft));
  EXPECT_TRUE(platform::set_system_time(now));
}

TEST(ContractClock, SleepMovesTheTickCounter) {
  const std::uint32_t before = platform::tick_count();
  platform::sleep_ms(100);
  const std::uint32_t elapsed = platform::tick_count() - before;
  EXPECT_GE(elapsed, 80u);  // the tick counter runs in steps of up to 16 ms
  EXPECT_LT(elapsed, 5000u);
}

}  // namespace

namespace {

// The precise reading is found where Windows has it (Wine and Windows 8 and
// later, and the simulation) and reads the same clock as the coarse one: a
// failed look-up, or a reading of another clock, is off by far more than a
// second. Between two coarse readings it can be at most a tick ahead of the
// later one.
TEST(ContractClock, ThePreciseReadingReadsTheSameClock) {
  EXPECT_TRUE(platform::precise_system_time_available());
  SystemTime before{};
  platform::get_system_time(before);
  FileTime precise{};
  platform::get_precise_system_time(precise);
  SystemTime after{};
  platform::get_system_time(after);
  FileTime low{};
  FileTime high{};
  ASSERT_TRUE(platform::system_time_to_file_time(before, low));
  ASSERT_TRUE(platform::system_time_to_file_time(after, high));
  constexpr std::uint64_t kSecond = 10000000;
  EXPECT_GE(Units(precise) + kSecond, Units(low));
  EXPECT_LE(Units(precise), Units(high) + kSecond);
}

}  // namespace
