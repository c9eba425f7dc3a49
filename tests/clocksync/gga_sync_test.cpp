// Checking GGA sentences and setting the clock from them, on the simulated
// clock (this machine's clock is never touched).
#include "clocksync/gga_sync.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "clocksync/records/event_log.h"
#include "clocksync/settings/state.h"
#include "platform/sim/sim.h"
#include "tests/clocksync/test_support.h"

namespace {

using platform::SystemTime;
using test::Show;
using test::Time;
using test::WithChecksum;

const char kSample[] = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
const char kLog[] = "C:\\sim\\Tockwise.log";

std::string Gga(const std::string& timeField, const std::string& fix = "1") {
  return WithChecksum("GPGGA," + timeField + ",4807.038,N,01131.000,E," + fix +
                      ",08,0.9,545.4,M,46.9,M,,");
}

TEST(NmeaChecksumOk, ComparesTheTwoUpperCaseDigitsExactly) {
  struct Row {
    const char* name;
    std::string text;
    bool ok;
  } rows[] = {
      {"sample", kSample, true},
      {"digits changed", "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48", false},
      {"blank after the digits", std::string(kSample) + " ", false},
      {"carriage return after the digits", std::string(kSample) + "\r", false},
      {"no star and digits", "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
       false},
      {"one digit", "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*4", false},
      {"letter digit", "GPGGA,000000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*4A", true},
      {"lower-case letter digit",
       "GPGGA,000000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*4a", false},
      {"star at the end", "GPGGA*", false},
      {"empty text", "", false},
      {"only the sum of nothing", "*00", true},
      {"second star belongs to the digits", "A*41*", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(NmeaChecksumOk(row.text.c_str()), row.ok);
  }
}

struct SyncRow {
  const char* name;
  std::string text;
  SystemTime pcClock;
  std::uint32_t tick;
  std::uint32_t lastSyncTick;
  std::int32_t intervalMinutes;
  bool sets;
  SystemTime newClock;  // when it sets
};

class SyncClockFromGgaTest : public testing::Test {
 protected:
  void SetUp() override {
    test::ResetProgramState();
    std::snprintf(programState.logPath, sizeof programState.logPath, "%s", kLog);
  }

  void Arrange(const SyncRow& row) {
    sim::reset();
    test::ResetProgramState();
    std::snprintf(programState.logPath, sizeof programState.logPath, "%s", kLog);
    sim::set_utc(row.pcClock);
    sim::set_tick_count(row.tick);
    programState.lastSyncTick = row.lastSyncTick;
    programState.syncIntervalMinutes = row.intervalMinutes;
  }
};

TEST_F(SyncClockFromGgaTest, WorkedExample) {
  programState.syncIntervalMinutes = 60;
  sim::set_utc(Time(2024, 3, 5, 12, 35, 18, 700));
  sim::set_tick_count(5000);

  SyncClockFromGga(kSample);

  EXPECT_EQ(Show(sim::utc()), "2024-03-05 12:35:20.000");
  EXPECT_EQ(programState.lastSyncTick, 5000u);
  const std::string message =
      std::string("System time synchronized at 12:35:19z (") + kSample + ")\n";
  EXPECT_EQ(sim::stdout_text(), message);
  EXPECT_EQ(sim::stdout_writes(), 1);  // the whole message in one write
  EXPECT_EQ(sim::read_whole_file(kLog), "12:35:20.000z " + message + "\r\n");
}

TEST_F(SyncClockFromGgaTest, TableOfSentencesClocksAndIntervals) {
  const SystemTime noon = Time(2024, 3, 5, 12, 35, 18, 700);
  const SystemTime set1235 = Time(2024, 3, 5, 12, 35, 20, 0);
  const SyncRow rows[] = {
      {"first sentence after start", kSample, noon, 5000, 0, 60, true, set1235},
      {"wrong checksum", Gga("123519") + "x", noon, 5000, 0, 60, false, {}},
      {"fix 0", Gga("123519", "0"), noon, 5000, 0, 60, false, {}},
      {"differential fix 2", Gga("123519", "2"), noon, 5000, 0, 60, false, {}},
      {"estimated fix 6", Gga("123519", "6"), noon, 5000, 0, 60, false, {}},
      {"empty fix", Gga("123519", ""), noon, 5000, 0, 60, false, {}},
      {"fix 01", Gga("123519", "01"), noon, 5000, 0, 60, false, {}},
      {"fix with a blank in front", Gga("123519", " 1"), noon, 5000, 0, 60, false, {}},
      {"text ends before field 6",
       WithChecksum("GPGGA,123519,4807.038,N,01131.000"),
       noon,
       5000,
       0,
       60,
       false,
       {}},
      {"elapsed equals the interval", kSample, noon, 3601000, 1000, 60, false, {}},
      {"elapsed one more than the interval", kSample, noon, 3601001, 1000, 60, true, set1235},
      {"wrapped counter within the interval", kSample, noon, 10000, 4294960000u, 1, false, {}},
      {"wrapped counter past the interval", kSample, noon, 52705, 4294960000u, 1, true, set1235},
      {"interval 0, same tick", kSample, noon, 7000, 7000, 0, false, {}},
      {"interval 0, one tick later", kSample, noon, 7001, 7000, 0, true, set1235},
      {"interval -1 not yet passed", kSample, noon, 4294908296u, 1000, -1, false, {}},
      {"interval -1 passed", kSample, noon, 4294908297u, 1000, -1, true, set1235},
      // The fraction of the second counts, to the millisecond; anything else
      // after hhmmss is refused.
      {"hundredths", Gga("123519.99"), noon, 5000, 0, 60, true, Time(2024, 3, 5, 12, 35, 20, 990)},
      {"5 Hz epoch .20", Gga("123519.20"), noon, 5000, 0, 60, true,
       Time(2024, 3, 5, 12, 35, 20, 200)},
      {"5 Hz epoch .40", Gga("123519.40"), noon, 5000, 0, 60, true,
       Time(2024, 3, 5, 12, 35, 20, 400)},
      {"tenths", Gga("123519.4"), noon, 5000, 0, 60, true, Time(2024, 3, 5, 12, 35, 20, 400)},
      {"milliseconds", Gga("123519.809"), noon, 5000, 0, 60, true,
       Time(2024, 3, 5, 12, 35, 20, 809)},
      {"digits past the millisecond are dropped", Gga("123519.80999"), noon, 5000, 0, 60, true,
       Time(2024, 3, 5, 12, 35, 20, 809)},
      {".00 is the whole second", Gga("123519.00"), noon, 5000, 0, 60, true, set1235},
      {"a point without digits is the whole second", Gga("123519."), noon, 5000, 0, 60, true,
       set1235},
      {"the fraction carries into the next minute", Gga("123559.50"), noon, 5000, 0, 60, true,
       Time(2024, 3, 5, 12, 36, 0, 500)},
      {"letter in the fraction", Gga("123519.2a"), noon, 5000, 0, 60, false, {}},
      {"signed fraction", Gga("123519.-2"), noon, 5000, 0, 60, false, {}},
      {"two points", Gga("123519..5"), noon, 5000, 0, 60, false, {}},
      {"comma-less junk after the seconds", Gga("123519x"), noon, 5000, 0, 60, false, {}},
      {"blank after the seconds", Gga("123519 "), noon, 5000, 0, 60, false, {}},
      {"seven digits", Gga("1235190"), noon, 5000, 0, 60, false, {}},
      {"new year", Gga("235959"), Time(2024, 12, 31, 23, 59, 58, 500), 5000, 0, 60, true,
       Time(2025, 1, 1, 0, 0, 0, 0)},
      {"hour 24", Gga("240000"), noon, 5000, 0, 60, false, {}},
      {"leap second", Gga("235960"), noon, 5000, 0, 60, false, {}},
      {"negative piece", Gga("-10000"), noon, 5000, 0, 60, false, {}},
      {"time field of five characters", Gga("12351"), noon, 5000, 0, 60, false, {}},
      // atoi would read " 1" as 1, "+5" as 5: each of hhmmss must be a digit.
      {"blank in the hour", Gga(" 13519"), noon, 5000, 0, 60, false, {}},
      {"blank in the minute", Gga("1 3519"), noon, 5000, 0, 60, false, {}},
      {"sign in the minute", Gga("12+519"), noon, 5000, 0, 60, false, {}},
      {"letter in the second", Gga("12351a"), noon, 5000, 0, 60, false, {}},
      {"empty time field", Gga(""), noon, 5000, 0, 60, false, {}},
      {"time field of 300 characters",
       Gga("123519" + std::string(294, '0')),
       noon,
       5000,
       0,
       60,
       false,
       {}},
      {"fix field of 300 characters",
       Gga("123519", "1" + std::string(299, ' ')),
       noon,
       5000,
       0,
       60,
       false,
       {}},
      // The date is chosen so that the sentence's time lies nearest the PC
      // clock: a sentence just across midnight belongs to the next or the
      // previous day.
      {"PC just before midnight, sentence just after", Gga("000000"),
       Time(2024, 3, 5, 23, 59, 59, 900), 5000, 0, 60, true, Time(2024, 3, 6, 0, 0, 1, 0)},
      {"PC just after midnight, sentence just before", Gga("235959"),
       Time(2024, 3, 5, 0, 0, 0, 200), 5000, 0, 60, true, Time(2024, 3, 5, 0, 0, 0, 0)},
      {"PC before the new year, sentence after it", Gga("000000"),
       Time(2024, 12, 31, 23, 59, 59, 800), 5000, 0, 60, true, Time(2025, 1, 1, 0, 0, 1, 0)},
      {"PC after the new year, sentence before it", Gga("235958"), Time(2025, 1, 1, 0, 0, 0, 300),
       5000, 0, 60, true, Time(2024, 12, 31, 23, 59, 59, 0)},
      {"sentence 11 hours behind stays on the day", Gga("010000"), Time(2024, 3, 5, 12, 0, 0, 0),
       5000, 0, 60, true, Time(2024, 3, 5, 1, 0, 1, 0)},
      {"sentence 11 hours ahead stays on the day", Gga("230000"), Time(2024, 3, 5, 12, 0, 0, 0),
       5000, 0, 60, true, Time(2024, 3, 5, 23, 0, 1, 0)},
      {"leap day", Gga("000000"), Time(2024, 2, 28, 23, 59, 59, 900), 5000, 0, 60, true,
       Time(2024, 2, 29, 0, 0, 1, 0)},
  };
  for (const SyncRow& row : rows) {
    SCOPED_TRACE(row.name);
    Arrange(row);
    const std::string before = Show(sim::utc());

    SyncClockFromGga(row.text.c_str());

    if (row.sets) {
      EXPECT_EQ(Show(sim::utc()), Show(row.newClock));
      EXPECT_EQ(programState.lastSyncTick, row.tick);
      EXPECT_EQ(sim::stdout_writes(), 1);
      EXPECT_NE(sim::read_whole_file(kLog), "");
    } else {
      EXPECT_EQ(Show(sim::utc()), before);
      EXPECT_EQ(sim::set_time_successes(), 0);
      EXPECT_EQ(programState.lastSyncTick, row.lastSyncTick);
      EXPECT_EQ(sim::stdout_text(), "");
      EXPECT_FALSE(sim::file_exists(kLog));
    }
  }
}

TEST_F(SyncClockFromGgaTest, MessageShowsTheSentenceTimeNotTheSetTime) {
  sim::set_utc(Time(2024, 3, 5, 23, 59, 58, 0));
  const std::string text = Gga("235959.50");
  SyncClockFromGga(text.c_str());
  EXPECT_EQ(Show(sim::utc()), "2024-03-06 00:00:00.500");
  EXPECT_EQ(sim::stdout_text(), "System time synchronized at 23:59:59z (" + text + ")\n");
}

TEST_F(SyncClockFromGgaTest, LogLineOfASettingEndsInLfCrLf) {
  SyncClockFromGga(kSample);
  const std::string log = sim::read_whole_file(kLog);
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log.substr(log.size() - 3), "\n\r\n");
}

TEST_F(SyncClockFromGgaTest, PercentSignsArePrintedAsTheyStand) {
  const std::string text = WithChecksum("GPGGA,123519,%s%d%n,N,01131.000,E,1,08,0.9,545.4,M,,M,,");
  SyncClockFromGga(text.c_str());
  EXPECT_EQ(sim::stdout_text(), "System time synchronized at 12:35:19z (" + text + ")\n");
}

TEST_F(SyncClockFromGgaTest, LongestSentenceIsReportedWhole) {
  // 1022 characters: the longest text the receiver link hands over.
  std::string body = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
  body += std::string(kSentenceMax - 3 - body.size(), 'x');
  const std::string text = WithChecksum(body);
  ASSERT_EQ(text.size(), kSentenceMax);
  SyncClockFromGga(text.c_str());
  const std::string message = "System time synchronized at 12:35:19z (" + text + ")\n";
  EXPECT_EQ(sim::stdout_text(), message);
  const std::string log = sim::read_whole_file(kLog);
  EXPECT_EQ(log.substr(kStampLength), message + "\r\n");
}

TEST_F(SyncClockFromGgaTest, RefusedSettingLeavesNoTraceAndTheNextGoodSentenceTries) {
  programState.syncIntervalMinutes = 60;
  sim::set_tick_count(5000);
  sim::fail_next_set_time();

  SyncClockFromGga(kSample);
  EXPECT_EQ(sim::set_time_calls(), 1);
  EXPECT_EQ(programState.lastSyncTick, 0u);
  EXPECT_EQ(sim::stdout_text(), "");
  EXPECT_FALSE(sim::file_exists(kLog));

  sim::advance_ms(1);
  SyncClockFromGga(kSample);
  EXPECT_EQ(sim::set_time_successes(), 1);
  EXPECT_EQ(programState.lastSyncTick, 5001u);
}

TEST_F(SyncClockFromGgaTest, SettingAtTickZeroDoesNotHoldTheNextOneBack) {
  programState.syncIntervalMinutes = 60;
  sim::set_tick_count(0);
  SyncClockFromGga(kSample);
  EXPECT_EQ(programState.lastSyncTick, 0u);
  sim::advance_ms(10);
  SyncClockFromGga(kSample);
  EXPECT_EQ(sim::set_time_successes(), 2);
}

TEST_F(SyncClockFromGgaTest, TheSentenceIsOnlyRead) {
  char text[sizeof kSample];
  std::memcpy(text, kSample, sizeof kSample);
  SyncClockFromGga(text);
  EXPECT_STREQ(text, kSample);
}

}  // namespace
