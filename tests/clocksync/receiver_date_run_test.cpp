// The receiver's date beside its GGA: RMC and ZDA sequences, with the PC's
// date right or wrong, GPSSetDate on and off, run as the main loop runs them
// (each sentence, then the diagnostics' check). Each row gives the clock
// values set and the diagnostic lines written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clocksync/clock_steering.h"
#include "clocksync/diagnostics/diagnostics.h"
#include "clocksync/gga_sync.h"
#include "clocksync/link/receiver_date.h"
#include "clocksync/settings/receiver_settings.h"
#include "clocksync/settings/state.h"
#include "clocksync/settings/steering_setting.h"
#include "platform/sim/sim.h"
#include "tests/clocksync/test_support.h"

namespace {

using test::Time;
using test::WithChecksum;

std::string Gga(const char* time) {
  return WithChecksum(std::string("GPGGA,") + time + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,");
}

std::string Rmc(const char* time, const char* status, const char* date) {
  return WithChecksum(std::string("GPRMC,") + time + "," + status +
                      ",4807.038,N,01131.000,E,0.0,0.0," + date + ",,,A");
}

std::string Zda(const char* time, const char* day, const char* month, const char* year) {
  return WithChecksum(std::string("GPZDA,") + time + "," + day + "," + month + "," + year +
                      ",00,00");
}

constexpr char kTail[] =
    "set the date by hand, or set GPSSetDate=1 in Tockwise.ini to take it from the receiver; a "
    "PC that loses its date at every power-off needs a new CMOS battery";
constexpr char kTaken[] = "Tockwise takes the date from the receiver (GPSSetDate=1)";

struct Row {
  const char* name;
  platform::SystemTime pc;
  bool setDate;
  std::vector<std::string> sentences;  // 300 ms apart
  std::vector<std::string> set;        // clock values set, to the second
  std::vector<std::string> lines;      // diagnostic lines
};

const Row kRows[] = {
    {"dates right",
     Time(2025, 6, 15, 12, 0, 0, 300),
     false,
     {Rmc("120000", "A", "150625"), Gga("120000")},
     {"2025-06-15 12:00:01"},
     {}},
    {"the PC a day behind, key off: named, date kept",
     Time(2025, 6, 14, 12, 0, 0, 300),
     false,
     {Rmc("120000", "A", "150625"), Gga("120000")},
     {"2025-06-14 12:00:01"},
     {std::string("the PC's date is 2025-06-14 but the receiver's (RMC) is 2025-06-15, 1 day "
                  "later; ") +
      kTail}},
    {"the PC a year behind, key off",
     Time(2024, 6, 15, 12, 0, 0, 300),
     false,
     {Rmc("120000", "A", "150625"), Gga("120000")},
     {"2024-06-15 12:00:01"},
     {std::string("the PC's date is 2024-06-15 but the receiver's (RMC) is 2025-06-15, 365 days "
                  "later; ") +
      kTail}},
    {"the PC a year ahead, key on: the receiver's date set",
     Time(2026, 6, 15, 12, 0, 0, 300),
     true,
     {Rmc("120000", "A", "150625"), Gga("120000")},
     {"2025-06-15 12:00:01"},
     {std::string("the PC's date is 2026-06-15 but the receiver's (RMC) is 2025-06-15, 365 days "
                  "earlier; ") +
      kTaken}},
    {"rolled over 1024 weeks, key on, PC right",
     Time(2025, 6, 15, 12, 0, 0, 300),
     true,
     {Rmc("120000", "A", "301005"), Gga("120000")},
     {"2025-06-15 12:00:01"},
     {"the receiver's date 2005-10-30 (RMC) is before this program was built (2024-01-01): "
      "taken as 2025-06-15, 1024 weeks later; the receiver has forgotten the GPS week"}},
    {"rolled over, key on, the PC a year behind: the moved date set",
     Time(2024, 6, 15, 12, 0, 0, 300),
     true,
     {Rmc("120000", "A", "301005"), Gga("120000"), Rmc("120001", "A", "301005")},
     {"2025-06-15 12:00:01"},
     {"the receiver's date 2005-10-30 (RMC) is before this program was built (2024-01-01): "
      "taken as 2025-06-15, 1024 weeks later; the receiver has forgotten the GPS week"}},
    {"more than 20 years after the build, key on: refused",
     Time(2025, 6, 15, 12, 0, 0, 300),
     true,
     {Zda("120000", "15", "06", "2050"), Gga("120000")},
     {"2025-06-15 12:00:01"},
     {"the receiver's date 2050-06-15 (ZDA) is more than 20 years after this program was built "
      "(2024-01-01): it is not used; check the receiver"}},
    {"before GPS time began, key on: refused as what it is",
     Time(2025, 6, 15, 12, 0, 0, 300),
     true,
     {Zda("120000", "31", "12", "1979"), Gga("120000")},
     {"2025-06-15 12:00:01"},
     {"the receiver's date 1979-12-31 (ZDA) is before GPS time began (1980-01-06): it is not "
      "used; check the receiver"}},
    {"RMC status V, key on: not used",
     Time(2024, 6, 15, 12, 0, 0, 300),
     true,
     {Rmc("120000", "V", "150625"), Gga("120000")},
     {"2024-06-15 12:00:01"},
     {}},
    {"ZDA with a bad checksum, key on: not used",
     Time(2024, 6, 15, 12, 0, 0, 300),
     true,
     {"GPZDA,120000,15,06,2025,00,00*00", Gga("120000")},
     {"2024-06-15 12:00:01"},
     {}},
    {"ZDA, key on: its date set",
     Time(2024, 6, 15, 12, 0, 0, 300),
     true,
     {Zda("120000.00", "15", "06", "2025"), Gga("120000")},
     {"2025-06-15 12:00:01"},
     {std::string("the PC's date is 2024-06-15 but the receiver's (ZDA) is 2025-06-15, 365 days "
                  "later; ") +
      kTaken}},
    {"midnight between the RMC and the GGA, key on: the next day",
     Time(2024, 6, 16, 0, 0, 0, 300),
     true,
     {Rmc("235959", "A", "150625"), Gga("000000")},
     {"2025-06-16 00:00:01"},
     {std::string("the PC's date is 2024-06-16 but the receiver's (RMC) is 2025-06-15, 365 days "
                  "later; ") +
      kTaken}},
    {"an RMC 5 s older than the GGA, key on: not used",
     Time(2024, 6, 15, 12, 0, 0, 300),
     true,
     {Rmc("115955", "A", "150625"), Gga("120000")},
     {"2024-06-15 12:00:01"},
     {std::string("the PC's date is 2024-06-15 but the receiver's (RMC) is 2025-06-15, 365 days "
                  "later; ") +
      kTaken}},
    {"the first GGA before any RMC, key on: the date set at once, not an hour later",
     Time(2024, 6, 15, 12, 0, 0, 300),
     true,
     {Gga("120000"), Rmc("120001", "A", "150625"), Gga("120001"), Gga("120002")},
     {"2024-06-15 12:00:01", "2025-06-15 12:00:02"},
     {std::string("the PC's date is 2024-06-15 but the receiver's (RMC) is 2025-06-15, 365 days "
                  "later; ") +
      kTaken}},
    {"the same, key off: the interval holds",
     Time(2024, 6, 15, 12, 0, 0, 300),
     false,
     {Gga("120000"), Rmc("120001", "A", "150625"), Gga("120001"), Gga("120002")},
     {"2024-06-15 12:00:01"},
     {std::string("the PC's date is 2024-06-15 but the receiver's (RMC) is 2025-06-15, 365 days "
                  "later; ") +
      kTail}},
    {"a leap second sets nothing; the next second does",
     Time(2016, 12, 31, 23, 59, 59, 800),
     false,
     {Gga("235960"), Gga("000000")},
     {"2017-01-01 00:00:01"},
     {}},
    {"a leap second in the RMC, key on: the GGA after it takes the next day",
     Time(2025, 12, 31, 23, 59, 59, 800),
     true,
     {Rmc("235960", "A", "311226"), Gga("235960"), Gga("000000")},
     {"2027-01-01 00:00:01"},
     {std::string("the PC's date is 2025-12-31 but the receiver's (RMC) is 2026-12-31, 365 days "
                  "later; ") +
      kTaken}},
};

std::string ToSecond(const platform::SystemTime& time) {
  return test::Show(time).substr(0, 19);
}

// The console's diagnostic lines: all but the setting messages.
std::vector<std::string> DiagnosticLines() {
  std::vector<std::string> lines;
  const std::string& text = sim::stdout_text();
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.rfind("System time synchronized at ", 0) != 0) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

TEST(ReceiverDate, SequencesSetTheDateOrNameIt) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    test::ResetProgramState();
    receiverSettings = ReceiverSettings{};
    receiverSettings.setDate = row.setDate;
    programState.syncIntervalMinutes = 60;
    std::snprintf(programState.logPath, sizeof programState.logPath, "C:\\sim\\Tockwise.log");
    sim::set_utc(row.pc);
    sim::advance_ms(1000);  // the tick count is not 0
    sim::set_utc(row.pc);

    std::vector<std::string> set;
    for (const std::string& text : row.sentences) {
      const int before = sim::set_time_successes();
      if (text.find("GGA") != std::string::npos) {
        SyncClockFromGga(text.c_str());
      } else {
        NoteDateSentence(text.c_str());
      }
      if (sim::set_time_successes() > before) set.push_back(ToSecond(sim::utc()));
      CheckDiagnostics();
      sim::advance_ms(300);
    }
    EXPECT_EQ(set, row.set);
    EXPECT_EQ(DiagnosticLines(), row.lines);
  }
}

// A steered clock (SteerClock=1) is measured, not set, by its GGAs; a date
// the receiver corrects is still set at once, as a setting.
TEST(ReceiverDate, SetWhileTheClockIsSteered) {
  sim::reset();
  test::ResetProgramState();
  receiverSettings = ReceiverSettings{};
  receiverSettings.setDate = true;
  programState.syncIntervalMinutes = 60;
  sim::write_whole_file("C:\\sim\\Tockwise.ini", "[Tockwise]\r\nSteerClock=1\r\n");
  LoadSteeringSetting("C:\\sim\\Tockwise.ini");
  PrepareClockSteering();
  sim::advance_ms(1000);
  sim::set_utc(Time(2025, 6, 15, 12, 0, 0, 300));
  const char* const seconds[] = {"120000", "120001", "120002", "120003"};
  std::vector<std::string> set;
  for (int i = 0; i < 4; ++i) {
    // The PC loses its date once steering runs (a day back, as after a
    // sleep with a dead battery).
    if (i == 2) sim::set_utc(Time(2025, 6, 14, 12, 0, 2, 300));
    NoteDateSentence(Rmc(seconds[i], "A", "150625").c_str());
    const int before = sim::set_time_successes();
    SyncClockFromGga(Gga(seconds[i]).c_str());
    if (sim::set_time_successes() > before) set.push_back(ToSecond(sim::utc()));
    EXPECT_TRUE(ClockIsSteered()) << seconds[i];
    sim::advance_ms(1000);
  }
  EXPECT_EQ(set, (std::vector<std::string>{"2025-06-15 12:00:01", "2025-06-15 12:00:03"}));
  EXPECT_TRUE(ClockIsSteered());
}

}  // namespace
