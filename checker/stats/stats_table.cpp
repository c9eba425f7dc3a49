#include "checker/stats/stats_table.h"

#include <cstring>

namespace {

constexpr int kWholeMsFields = 9;
constexpr int kFields = 11;
constexpr int kSteeredFields = kFields + 1;  // and a steered minute's rate

bool IsDigit(char ch) {
  return ch >= '0' && ch <= '9';
}

// Exactly `count` digits.
bool Digits(const char* p, int count, int& value) {
  value = 0;
  for (int i = 0; i < count; ++i) {
    if (!IsDigit(p[i])) return false;
    value = value * 10 + (p[i] - '0');
  }
  return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(int year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yearOfEra = year - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// YYYY-MM-DDTHH:MM:SS.mmmZ
bool ParseUtc(const char* text, std::int64_t& ms) {
  int year, month, day, hour, minute, second, milli;
  if (std::strlen(text) != 24 || !Digits(text, 4, year) || text[4] != '-' ||
      !Digits(text + 5, 2, month) || text[7] != '-' || !Digits(text + 8, 2, day) ||
      text[10] != 'T' || !Digits(text + 11, 2, hour) || text[13] != ':' ||
      !Digits(text + 14, 2, minute) || text[16] != ':' || !Digits(text + 17, 2, second) ||
      text[19] != '.' || !Digits(text + 20, 3, milli) || text[23] != 'Z') {
    return false;
  }
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return false;
  }
  ms =
      ((DaysFromCivil(year, month, day) * 24 + hour) * 60 + minute) * 60000 + second * 1000 + milli;
  return true;
}

// [-+]?[0-9]{1,18}: any correction a 64-bit count of microseconds holds (a
// clock twelve days off has thirteen digits).
bool ParseInteger(const char* text, std::int64_t& value) {
  const bool negative = *text == '-';
  if (negative || *text == '+') ++text;
  const std::size_t length = std::strlen(text);
  if (length == 0 || length > 18) return false;
  value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (!IsDigit(*p)) return false;
    value = value * 10 + (*p - '0');
  }
  if (negative) value = -value;
  return true;
}

bool ParseInt32(const char* text, std::int32_t& value) {
  std::int64_t wide = 0;
  if (!ParseInteger(text, wide) || wide > 2147483647 || wide < -2147483647) return false;
  value = static_cast<std::int32_t>(wide);
  return true;
}

// Splits at the commas into fields; false unless there are as many as a row
// of either form has, or one more than the newer (a steered minute's rate).
bool SplitFields(char* line, char* (&fields)[kSteeredFields], int& count) {
  count = 0;
  fields[count++] = line;
  for (char* p = line; *p != '\0'; ++p) {
    if (*p != ',') continue;
    if (count == kSteeredFields) return false;
    *p = '\0';
    fields[count++] = p + 1;
  }
  return count == kFields || count == kWholeMsFields || count == kSteeredFields;
}

// correction_us and clock_reading; a row without them is of a clock read with
// its tick, to the ms.
bool ParseReading(char* (&fields)[kSteeredFields], int count, StatsRow& row) {
  row.exactMs = static_cast<double>(row.correctionMs);
  row.lagMs = kTickReadingLagMs;
  if (count == kWholeMsFields) return true;
  std::int64_t us = 0;
  if (!ParseInteger(fields[9], us)) return false;
  const bool precise = std::strcmp(fields[10], "precise") == 0;
  if (!precise && std::strcmp(fields[10], "tick") != 0) return false;
  row.exactMs = static_cast<double>(us) / 1000;
  row.lagMs = precise ? 0 : kTickReadingLagMs;
  return true;
}

// [-+][0-9]{1,6}\.[0-9]: as Tockwise writes it ("%+.1f").
bool ParseRate(const char* text, double& rate) {
  if (*text != '-' && *text != '+') return false;
  const bool negative = *text++ == '-';
  int digits = 0;
  double value = 0;
  for (; IsDigit(*text); ++text, ++digits) value = value * 10 + (*text - '0');
  if (digits == 0 || digits > 6 || text[0] != '.' || !IsDigit(text[1]) || text[2] != '\0') {
    return false;
  }
  value += (text[1] - '0') / 10.0;
  rate = negative ? -value : value;
  return true;
}

void AddRow(StatsTable& table, const char* line) {
  StatsRow row{};
  if (!ParseStatsRow(line, row)) {
    ++table.malformed;
  } else if (row.steered) {
    if (table.steeredCount == kStatsRowSlots) {
      ++table.leftOut;
    } else {
      table.steered[table.steeredCount++] =
          SteeredRow{row.utcMs, row.correctionMs, row.exactMs, row.lagMs, row.ratePpm};
    }
  } else if (table.count == kStatsRowSlots) {
    ++table.leftOut;
  } else {
    row.steeredBefore = table.steeredCount;
    table.rows[table.count++] = row;
  }
}

}  // namespace

void ResetStatsTable(StatsTable& table) {
  table.count = 0;
  table.malformed = 0;
  table.cut = 0;
  table.leftOut = 0;
  table.filesRead = 0;
  table.badHeader = false;
  table.steeredCount = 0;
}

bool ParseStatsRow(const char* line, StatsRow& row) {
  char copy[kLongestStatsLine + 1];
  const std::size_t length = std::strlen(line);
  if (length > kLongestStatsLine) return false;
  std::memcpy(copy, line, length + 1);
  char* fields[kSteeredFields];
  int count = 0;
  std::int32_t age = 0;
  std::int64_t quality = 0;
  row.steered = false;
  row.ratePpm = 0;
  if (!SplitFields(copy, fields, count) || !ParseUtc(fields[0], row.utcMs) ||
      !ParseInteger(fields[1], row.correctionMs) || !ParseInt32(fields[2], row.delayMs) ||
      !ParseInt32(fields[3], age) || fields[4][0] == '\0' || !ParseInteger(fields[5], quality) ||
      !ParseInt32(fields[8], row.intervalMin)) {
    return false;
  }
  if (!ParseReading(fields, count, row)) return false;
  row.steered = count == kSteeredFields;
  return !row.steered || ParseRate(fields[kFields], row.ratePpm);
}

void StartStatsFile(StatsFileReader& reader) {
  reader.used = 0;
  reader.tooLong = false;
  reader.first = true;
  reader.refused = false;
}

void AddStatsBytes(StatsTable& table, StatsFileReader& reader, const char* bytes,
                   std::uint32_t length) {
  for (std::uint32_t i = 0; i < length && !reader.refused; ++i) {
    if (bytes[i] != '\n') {
      if (reader.used < kLongestStatsLine + 1) {
        reader.line[reader.used++] = bytes[i];
      } else {
        reader.tooLong = true;
      }
      continue;
    }
    if (reader.used > 0 && reader.line[reader.used - 1] == '\r') --reader.used;
    reader.line[reader.used] = '\0';
    if (reader.first) {
      reader.refused = std::strcmp(reader.line, kStatsHeader) != 0 &&
                       std::strcmp(reader.line, kWholeMsStatsHeader) != 0;
      table.badHeader = table.badHeader || reader.refused;
    } else if (reader.tooLong) {
      ++table.malformed;
    } else if (reader.used > 0) {
      AddRow(table, reader.line);
    }
    reader.first = false;
    reader.used = 0;
    reader.tooLong = false;
  }
}

void EndStatsFile(StatsTable& table, StatsFileReader& reader) {
  if (!reader.refused && (reader.used > 0 || reader.tooLong)) ++table.cut;
  ++table.filesRead;
}
