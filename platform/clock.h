// Time: the tick counter, the UTC system clock, calendar conversions, sleeping.
#pragma once

#include <cstdint>

namespace platform {

// SYSTEMTIME, member for member.
struct SystemTime {
  std::uint16_t wYear;
  std::uint16_t wMonth;
  std::uint16_t wDayOfWeek;
  std::uint16_t wDay;
  std::uint16_t wHour;
  std::uint16_t wMinute;
  std::uint16_t wSecond;
  std::uint16_t wMilliseconds;
};

// FILETIME: 100-nanosecond intervals since 1601-01-01 UTC, in two halves.
struct FileTime {
  std::uint32_t dwLowDateTime;
  std::uint32_t dwHighDateTime;
};

// Milliseconds since system start; wraps to 0 after 2^32 ms. Not moved by
// setting the clock.
std::uint32_t tick_count();

// Moves with the clock tick (15.625 ms on most PCs) and cut to the ms.
void get_system_time(SystemTime& time);

// The clock to 100 ns where Windows reads it so
// (GetSystemTimePreciseAsFileTime, Windows 8 and later); elsewhere as
// GetSystemTimeAsFileTime reads it, with the clock tick.
void get_precise_system_time(FileTime& time);
// Whether get_precise_system_time reads to 100 ns on this Windows.
bool precise_system_time_available();

// False when the clock could not be set (for instance without the right to
// change the system time).
bool set_system_time(const SystemTime& time);

// Fails for a member out of range: hour > 23, minute or second > 59,
// millisecond > 999, a day not in its month, a year outside 1601..30827.
// wDayOfWeek is ignored.
bool system_time_to_file_time(const SystemTime& time, FileTime& fileTime);

// Fills every member, wDayOfWeek included.
bool file_time_to_system_time(const FileTime& fileTime, SystemTime& time);

void sleep_ms(std::uint32_t milliseconds);

}  // namespace platform
