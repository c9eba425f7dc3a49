// Setting the clock from GGA sentences with the receiver settings of
// Tockwise.ini: the fix qualities accepted and the offset added to the
// sentence's time, on the simulated clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "clocksync/gga_sync.h"
#include "clocksync/settings/receiver_settings.h"
#include "clocksync/settings/state.h"
#include "platform/sim/sim.h"
#include "tests/clocksync/test_support.h"

namespace {

using platform::SystemTime;
using test::Show;
using test::Time;
using test::WithChecksum;

std::string Gga(const std::string& timeField, const std::string& fix = "1") {
  return WithChecksum("GPGGA," + timeField + ",4807.038,N,01131.000,E," + fix +
                      ",08,0.9,545.4,M,46.9,M,,");
}

// The first sentence after start, with the settings at their defaults until
// the test changes them.
class SyncWithReceiverSettings : public testing::Test {
 protected:
  static void Arrange(const SystemTime& pcClock) {
    sim::reset();
    test::ResetProgramState();
    std::snprintf(programState.logPath, sizeof programState.logPath, "C:\\sim\\Tockwise.log");
    programState.syncIntervalMinutes = 60;
    sim::set_utc(pcClock);
    sim::set_tick_count(5000);
  }
};

// GPSFixQualities: each accepted value matches the field exactly as text.
TEST_F(SyncWithReceiverSettings, FixQualityAcceptedOnlyWhenListed) {
  struct Row {
    const char* qualities;
    const char* field;
    bool sets;
  } rows[] = {
      {"1", "1", true},       {"1", "2", false},    {"1,2", "1", true},   {"1,2", "2", true},
      {"1,2", "6", false},    {"1,2", "12", false}, {"1,2", "02", false}, {"1,2", " 2", false},
      {"1,2", "", false},     {"2", "1", false},    {"2", "2", true},     {"1,2,6", "6", true},
      {"01", "01", true},     {"01", "1", false},   {"12", "1", false},   {"12", "12", true},
      {" 1 , 2 ", "2", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("accepted \"") + row.qualities + "\", field \"" + row.field + "\"");
    Arrange(Time(2024, 3, 5, 12, 35, 18, 700));
    ASSERT_TRUE(ParseFixQualities(row.qualities, receiverSettings));
    SyncClockFromGga(Gga("123519", row.field).c_str());
    EXPECT_EQ(sim::set_time_successes(), row.sets ? 1 : 0);
    EXPECT_EQ(Show(sim::utc()), row.sets ? "2024-03-05 12:35:20.000" : "2024-03-05 12:35:18.700");
    EXPECT_EQ(sim::stdout_writes(), row.sets ? 1 : 0);
  }
}

// GPSTimeOffsetMs: the set time is the sentence's time of day on the date
// nearest the PC clock, plus the offset, carried or borrowed through the
// calendar; the message keeps the sentence's own time.
TEST_F(SyncWithReceiverSettings, OffsetCarriesAndBorrowsThroughTheCalendar) {
  struct Row {
    const char* name;
    std::int32_t offsetMs;
    const char* timeField;
    SystemTime pcClock;
    SystemTime newClock;
    const char* shown;  // the time in the message
  } rows[] = {
      // clang-format off
      {"default one second", 1000, "123519", Time(2024, 3, 5, 12, 35, 19, 600),
       Time(2024, 3, 5, 12, 35, 20, 0), "12:35:19"},
      {"zero", 0, "123519", Time(2024, 3, 5, 12, 35, 19, 600),
       Time(2024, 3, 5, 12, 35, 19, 0), "12:35:19"},
      {"milliseconds from the offset", 250, "123519", Time(2024, 3, 5, 12, 35, 19, 600),
       Time(2024, 3, 5, 12, 35, 19, 250), "12:35:19"},
      {"the sentence's fraction and the offset add up", 250, "123519.80",
       Time(2024, 3, 5, 12, 35, 19, 600), Time(2024, 3, 5, 12, 35, 20, 50), "12:35:19"},
      {"999", 999, "123519", Time(2024, 3, 5, 12, 35, 19, 600),
       Time(2024, 3, 5, 12, 35, 19, 999), "12:35:19"},
      {"into the next second", 1250, "123519", Time(2024, 3, 5, 12, 35, 19, 600),
       Time(2024, 3, 5, 12, 35, 20, 250), "12:35:19"},
      {"highest", 5000, "123519", Time(2024, 3, 5, 12, 35, 19, 600),
       Time(2024, 3, 5, 12, 35, 24, 0), "12:35:19"},
      {"into the next minute", 1500, "123559", Time(2024, 3, 5, 12, 35, 59, 600),
       Time(2024, 3, 5, 12, 36, 0, 500), "12:35:59"},
      {"into the next hour", 1001, "125959", Time(2024, 3, 5, 12, 59, 59, 600),
       Time(2024, 3, 5, 13, 0, 0, 1), "12:59:59"},
      {"into the next day", 1200, "235959", Time(2024, 3, 5, 23, 59, 59, 600),
       Time(2024, 3, 6, 0, 0, 0, 200), "23:59:59"},
      {"the fraction carries into the leap day", 700, "235959.5",
       Time(2024, 2, 28, 23, 59, 59, 900), Time(2024, 2, 29, 0, 0, 0, 200), "23:59:59"},
      {"into the leap day, carried", 1700, "235959", Time(2024, 2, 28, 23, 59, 59, 900),
       Time(2024, 2, 29, 0, 0, 0, 700), "23:59:59"},
      {"into the next year", 4500, "235958", Time(2024, 12, 31, 23, 59, 58, 900),
       Time(2025, 1, 1, 0, 0, 2, 500), "23:59:58"},
      {"PC already in the next day: sentence on the day before", 1500, "235959",
       Time(2024, 3, 6, 0, 0, 0, 300), Time(2024, 3, 6, 0, 0, 0, 500), "23:59:59"},
      {"PC already in the next year: sentence in the old year", 800, "235959",
       Time(2025, 1, 1, 0, 0, 0, 300), Time(2024, 12, 31, 23, 59, 59, 800), "23:59:59"},
      {"borrowing a quarter second", -250, "123519", Time(2024, 3, 5, 12, 35, 19, 100),
       Time(2024, 3, 5, 12, 35, 18, 750), "12:35:19"},
      {"lowest", -5000, "123519", Time(2024, 3, 5, 12, 35, 19, 100),
       Time(2024, 3, 5, 12, 35, 14, 0), "12:35:19"},
      {"from the minute before", -1, "123500", Time(2024, 3, 5, 12, 35, 0, 100),
       Time(2024, 3, 5, 12, 34, 59, 999), "12:35:00"},
      {"from the hour before", -1500, "130000", Time(2024, 3, 5, 13, 0, 0, 100),
       Time(2024, 3, 5, 12, 59, 58, 500), "13:00:00"},
      {"from the day before", -300, "000000", Time(2024, 3, 6, 0, 0, 0, 100),
       Time(2024, 3, 5, 23, 59, 59, 700), "00:00:00"},
      {"from the leap day", -1000, "000000", Time(2024, 3, 1, 0, 0, 0, 200),
       Time(2024, 2, 29, 23, 59, 59, 0), "00:00:00"},
      {"from the year before", -1500, "000001", Time(2025, 1, 1, 0, 0, 0, 500),
       Time(2024, 12, 31, 23, 59, 59, 500), "00:00:01"},
      {"PC still in the day before: sentence on the next day", -500, "000000",
       Time(2024, 3, 5, 23, 59, 59, 800), Time(2024, 3, 5, 23, 59, 59, 500), "00:00:00"},
      {"PC still in the old year: sentence in the new one", -200, "000000",
       Time(2024, 12, 31, 23, 59, 59, 900), Time(2024, 12, 31, 23, 59, 59, 800), "00:00:00"},
      // clang-format on
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Arrange(row.pcClock);
    receiverSettings.timeOffsetMs = row.offsetMs;
    const std::string text = Gga(row.timeField);
    SyncClockFromGga(text.c_str());
    EXPECT_EQ(Show(sim::utc()), Show(row.newClock));
    EXPECT_EQ(sim::stdout_text(),
              std::string("System time synchronized at ") + row.shown + "z (" + text + ")\n");
  }
}

}  // namespace
