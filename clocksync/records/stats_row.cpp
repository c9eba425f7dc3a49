#include <cstdio>
#include <cstring>

#include "clocksync/records/setting_stats.h"

namespace {

constexpr std::size_t kCellMax = 32;  // characters of a receiver field kept
using Cell = char[kCellMax + 1];

// A character a CSV reader or a spreadsheet would take for more than text:
// the separator, a quote, a line end or another control character, and
// anything outside ASCII.
bool Unsafe(char ch) {
  const auto code = static_cast<unsigned char>(ch);
  return code < 0x20 || code > 0x7E || ch == ',' || ch == '"';
}

// A first character that makes a spreadsheet read the cell as a formula.
bool StartsFormula(char ch) {
  return ch == '=' || ch == '+' || ch == '-' || ch == '@';
}

// Field index of the sentence (split at commas, as the clock setting splits
// it) as sent, but at most 32 characters, and each unsafe character, or a
// formula's first one, written as "?". NMEA fields hold none of them.
void CopyCell(const char* text, int index, std::size_t most, Cell& cell) {
  const char* start = text;
  for (int i = 0; i < index && start != nullptr; ++i) {
    start = std::strchr(start, ',');
    if (start != nullptr) ++start;
  }
  std::size_t count = 0;
  for (const char* p = start; p != nullptr && *p != '\0' && *p != ',' && count < most; ++p) {
    const bool formula = count == 0 && StartsFormula(*p);
    cell[count++] = Unsafe(*p) || formula ? '?' : *p;
  }
  cell[count] = '\0';
}

constexpr std::int64_t kUnitsPerUs = 10;
constexpr std::int64_t kUnitsPerMs = 10000;

std::int64_t RoundedUs(std::int64_t units) {
  return (units >= 0 ? units + kUnitsPerUs / 2 : units - kUnitsPerUs / 2) / kUnitsPerUs;
}

}  // namespace

void FormatStatsRow(const SettingFacts& facts, std::int32_t interval, StatsRow& row) {
  Cell talker;
  Cell quality;
  Cell satellites;
  Cell hdop;
  CopyCell(facts.text, 0, 2, talker);
  CopyCell(facts.text, 6, kCellMax, quality);
  CopyCell(facts.text, 7, kCellMax, satellites);
  CopyCell(facts.text, 8, kCellMax, hdop);
  const platform::SystemTime& t = facts.value;
  std::snprintf(row, sizeof row,
                "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ,%lld,%lu,%lld,%s,%s,%s,%s,%ld,%lld,%s\r\n",
                unsigned{t.wYear}, unsigned{t.wMonth}, unsigned{t.wDay}, unsigned{t.wHour},
                unsigned{t.wMinute}, unsigned{t.wSecond}, unsigned{t.wMilliseconds},
                static_cast<long long>(facts.correctionUnits / kUnitsPerMs),
                static_cast<unsigned long>(facts.delayMs), static_cast<long long>(facts.ageMs),
                talker, quality, satellites, hdop, static_cast<long>(interval),
                static_cast<long long>(RoundedUs(facts.correctionUnits)),
                facts.preciseReading ? "precise" : "tick");
}

void FormatSteeringRow(const SteeringFacts& facts, std::int32_t interval, StatsRow& row) {
  SettingFacts minute = facts.minute;
  minute.delayMs = 0;
  FormatStatsRow(minute, interval, row);
  // The rate goes where the settings' row ends, before its line end.
  const std::size_t end = std::strlen(row) - 2;
  std::snprintf(row + end, sizeof row - end, ",%+.1f\r\n", facts.ratePpm);
}
