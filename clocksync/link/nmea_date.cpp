#include "clocksync/link/nmea_date.h"

#include <cstring>

#include "clocksync/link/nmea_fields.h"

namespace {

bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

// Exactly `count` digits at text, as a number; -1 otherwise.
int Digits(const char* text, int count) {
  int value = 0;
  for (int i = 0; i < count; ++i) {
    if (!IsDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// hhmmss(\.[0-9]*)?, hour 0-23, minute 0-59, second 0-60 (a leap second).
bool ReadTimeOfDay(const char* field, std::int32_t& secondOfDay) {
  const int hour = Digits(field, 2);
  const int minute = hour < 0 ? -1 : Digits(field + 2, 2);
  const int second = minute < 0 ? -1 : Digits(field + 4, 2);
  if (second < 0 || hour > 23 || minute > 59 || second > 60) return false;
  const char* rest = field + 6;
  if (*rest == '.') {
    for (++rest; IsDigit(*rest); ++rest) {
    }
  }
  if (*rest != '\0') return false;
  secondOfDay = hour * 3600 + minute * 60 + second;
  return true;
}

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool DateInRange(const NmeaDate& date) {
  return date.month >= 1 && date.month <= 12 && date.day >= 1 &&
         date.day <= DaysInMonth(date.year, date.month);
}

// Field 0 is a talker and the sentence: "GPRMC", "GNZDA", ...
bool IsSentence(const NmeaField& address, const char* type) {
  return std::strlen(address) == 5 && std::strcmp(address + 2, type) == 0;
}

// RMC: 1 time, 2 status, 9 date ddmmyy.
bool ReadRmc(const char* text, NmeaDate& date) {
  NmeaField time;
  NmeaField status;
  NmeaField day;
  if (!CopyNmeaField(text, 1, time) || !CopyNmeaField(text, 2, status) ||
      !CopyNmeaField(text, 9, day)) {
    return false;
  }
  if (std::strcmp(status, "A") != 0 || std::strlen(day) != 6) return false;
  if (!ReadTimeOfDay(time, date.secondOfDay)) return false;
  date.day = Digits(day, 2);
  date.month = Digits(day + 2, 2);
  const int year = Digits(day + 4, 2);
  if (date.day < 0 || date.month < 0 || year < 0) return false;
  date.year = year >= 80 ? 1900 + year : 2000 + year;
  return true;
}

// ZDA: 1 time, 2 day, 3 month, 4 year (four digits).
bool ReadZda(const char* text, NmeaDate& date) {
  NmeaField time;
  NmeaField day;
  NmeaField month;
  NmeaField year;
  if (!CopyNmeaField(text, 1, time) || !CopyNmeaField(text, 2, day) ||
      !CopyNmeaField(text, 3, month) || !CopyNmeaField(text, 4, year)) {
    return false;
  }
  if (std::strlen(day) != 2 || std::strlen(month) != 2 || std::strlen(year) != 4) return false;
  if (!ReadTimeOfDay(time, date.secondOfDay)) return false;
  date.day = Digits(day, 2);
  date.month = Digits(month, 2);
  date.year = Digits(year, 4);
  return date.day >= 0 && date.month >= 0 && date.year >= 0;
}

}  // namespace

bool ReadNmeaDate(const char* text, NmeaDate& date) {
  NmeaField address;
  if (!CopyNmeaField(text, 0, address)) return false;
  const bool rmc = IsSentence(address, "RMC");
  if (!rmc && !IsSentence(address, "ZDA")) return false;
  if (!NmeaChecksumOk(text)) return false;
  NmeaDate read{};
  if (!(rmc ? ReadRmc(text, read) : ReadZda(text, read)) || !DateInRange(read)) return false;
  std::memcpy(read.source, rmc ? "RMC" : "ZDA", 4);
  date = read;
  return true;
}
