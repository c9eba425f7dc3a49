// TockwiseCheck names a receiver date that Tockwise would find off: the
// lines of one listen, judged as Tockwise judges them (date_rule).
#include "checker/search/date_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/search/tally.h"
#include "clocksync/link/date_rule.h"
#include "platform/sim/sim.h"

namespace {

std::string WithChecksum(const std::string& body) {
  unsigned sum = 0;
  for (unsigned char ch : body) sum ^= ch;
  char digits[4];
  std::snprintf(digits, sizeof digits, "%02X", sum);
  return body + "*" + digits;
}

platform::SystemTime At(int year, int month, int day, int hour) {
  platform::SystemTime time{};
  time.wYear = static_cast<std::uint16_t>(year);
  time.wMonth = static_cast<std::uint16_t>(month);
  time.wDay = static_cast<std::uint16_t>(day);
  time.wHour = static_cast<std::uint16_t>(hour);
  return time;
}

TEST(CheckerDate, NamesADateOffAsTockwiseWould) {
  const std::string gga = WithChecksum("GPGGA,120000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,");
  struct Row {
    const char* name;
    std::vector<std::string> lines;
    platform::SystemTime pc;
    std::string printed;
  } rows[] = {
      {"GGA only", {gga}, At(2025, 6, 15, 12), ""},
      {"the dates agree",
       {gga, WithChecksum("GPRMC,120000,A,,,,,,,150625,,")},
       At(2025, 6, 15, 12),
       ""},
      {"RMC status V", {WithChecksum("GPRMC,120000,V,,,,,,,150626,,")}, At(2025, 6, 15, 12), ""},
      {"the PC a year behind",
       {gga, WithChecksum("GPRMC,120000,A,,,,,,,150625,,")},
       At(2024, 6, 15, 12),
       "  the PC's date is 2024-06-15 but the receiver's (RMC) is 2025-06-15, 365 days later: set "
       "the PC's\n  date, or set GPSSetDate=1 in Tockwise.ini to take the receiver's date\n"},
      {"a forgotten GPS week, the PC right",
       {WithChecksum("GPZDA,120000,30,10,2005,00,00")},
       At(2025, 6, 15, 12),
       "  the receiver's date 2005-10-30 (ZDA) is 1024 weeks back (it forgot the GPS week): "
       "Tockwise\n  takes it as 2025-06-15\n"},
      {"refused",
       {WithChecksum("GPZDA,120000,15,06,2050,00,00")},
       At(2025, 6, 15, 12),
       "  the receiver's date 2050-06-15 (ZDA) is more than 20 years after this program was "
       "built:\n  Tockwise does not use it\n"},
      {"before GPS time began",
       {WithChecksum("GPZDA,120000,31,12,1979,00,00")},
       At(2025, 6, 15, 12),
       "  the receiver's date 1979-12-31 (ZDA) is before GPS time began (1980-01-06):\n"
       "  Tockwise does not use it\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    static Tally tally;
    ResetTally(tally);
    for (const std::string& line : row.lines) TallyLine(tally, line.c_str(), row.pc, -1);
    PrintReceiverDate(tally, DayNumber(2024, 1, 1));
    EXPECT_EQ(sim::stdout_text(), row.printed);
  }
}

}  // namespace
