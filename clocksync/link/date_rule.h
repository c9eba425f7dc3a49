// How the receiver's date is judged before anyone trusts it. Many older
// receivers forget the GPS week after a rollover and report a date 1024
// weeks (about 19.6 years) in the past: a date before the program was built
// cannot be today, so it is moved forward by 1024 weeks until it is not. A
// date more than 20 years after the build is refused: no rollover explains
// it, and no clock is set from it; so is a year before GPS time began
// (1980-01-06), which no receiver's week count can give. Shared by Tockwise
// and TockwiseCheck.
#pragma once

#include <cstdint>

#include "clocksync/link/nmea_date.h"

constexpr std::int64_t kRolloverDays = 1024 * 7;
constexpr int kRefusedAfterYears = 20;

// Days since 1970-01-01 of a date of the Gregorian calendar, and back.
std::int64_t DayNumber(int year, int month, int day);
void CivilDate(std::int64_t dayNumber, int& year, int& month, int& day);

// A day number as users read it, "YYYY-MM-DD".
struct DateText {
  char text[16];
};
DateText ShowDate(std::int64_t dayNumber);

enum class DateFix { kAsSent, kMovedForward, kRefused };

// The day GPS time began, and whether a date lies in a year before it (which
// is refused, as no week count gives it).
constexpr int kGpsEpochYear = 1980;
DateText GpsEpoch();
bool BeforeGpsTime(const NmeaDate& date);

struct JudgedDate {
  DateFix fix;
  std::int64_t dayNumber;  // the date to use (after the move); meaningless when refused
  int rollovers;           // how many times 1024 weeks were added
};

// The receiver's date judged against the build date (a day number).
JudgedDate JudgeNmeaDate(const NmeaDate& date, std::int64_t buildDay);

// Whole days from the PC's time to the receiver's (both as seconds since
// 1970-01-01), rounded to the nearest: the day the PC would be set to, or
// the days by which its date is off. A time just across midnight from the
// PC's is 0 days apart.
std::int64_t DaysApart(std::int64_t receiverSeconds, std::int64_t pcSeconds);
