#include "clocksync/link/date_rule.h"

#include <cstdio>

namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

// Counted in 400-year eras of 146097 days from 0000-03-01, with March the
// first month so that the leap day is the last day of the year.
std::int64_t DayNumber(int year, int month, int day) {
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = FloorDiv(y, 400);
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void CivilDate(std::int64_t dayNumber, int& year, int& month, int& day) {
  const std::int64_t z = dayNumber + 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

JudgedDate JudgeNmeaDate(const NmeaDate& date, std::int64_t buildDay) {
  JudgedDate judged{DateFix::kAsSent, DayNumber(date.year, date.month, date.day), 0};
  if (BeforeGpsTime(date)) return JudgedDate{DateFix::kRefused, judged.dayNumber, 0};
  while (judged.dayNumber < buildDay) {
    judged.dayNumber += kRolloverDays;
    ++judged.rollovers;
    judged.fix = DateFix::kMovedForward;
  }
  int year = 0;
  int month = 0;
  int day = 0;
  CivilDate(buildDay, year, month, day);
  if (judged.dayNumber > DayNumber(year + kRefusedAfterYears, month, day)) {
    judged.fix = DateFix::kRefused;
  }
  return judged;
}

std::int64_t DaysApart(std::int64_t receiverSeconds, std::int64_t pcSeconds) {
  return FloorDiv(receiverSeconds - pcSeconds + kSecondsPerDay / 2, kSecondsPerDay);
}

DateText GpsEpoch() {
  return ShowDate(DayNumber(kGpsEpochYear, 1, 6));
}

bool BeforeGpsTime(const NmeaDate& date) {
  return date.year < kGpsEpochYear;
}

DateText ShowDate(std::int64_t dayNumber) {
  int year = 0;
  int month = 0;
  int day = 0;
  CivilDate(dayNumber, year, month, day);
  DateText shown{};
  std::snprintf(shown.text, sizeof shown.text, "%04d-%02d-%02d", year, month, day);
  return shown;
}
