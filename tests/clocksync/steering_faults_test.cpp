// Steering through what a long run meets, in the whole program on the
// simulated platform: a step the clock refuses, a receiver link whose lines
// come late for twenty minutes, and the PC asleep for a night. The clock's
// true error is watched against the GGAs' time, which is the truth here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "clocksync/driver.h"
#include "clocksync/keyboard.h"
#include "platform/clock.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_console.h"
#include "platform/sim/sim_serial.h"
#include "tests/clocksync/test_support.h"

namespace {

constexpr char kDir[] = "C:\\sim";
constexpr char kIni[] = "C:\\sim\\Tockwise.ini";
constexpr char kLog[] = "C:\\sim\\Tockwise.log";
constexpr std::uint64_t kSecondUs = 1000000;
constexpr std::uint64_t kLineFeedAfterUs = 300000;  // GPSTimeOffsetMs=300
constexpr int kStartSecondOfDay = 5 * 3600 + 12 * 60;
constexpr std::uint64_t kSampleUs = 100000;
constexpr std::uint64_t kNightUs = 8ull * 3600 * kSecondUs;

void At(std::uint64_t seconds, std::function<void()> fn) {
  sim::schedule_at_us(seconds * kSecondUs, std::move(fn));
}

// The true time at time base 0 (05:12:00), in 100 ns units.
std::uint64_t TrueStartUnits() {
  platform::FileTime start{};
  platform::system_time_to_file_time(test::Time(2024, 3, 2, 5, 12, 0, 0), start);
  return (std::uint64_t{start.dwHighDateTime} << 32) | start.dwLowDateTime;
}

double ErrorMs() {
  const double trueUnits = static_cast<double>(TrueStartUnits() + sim::now_us() * 10);
  return (static_cast<double>(sim::utc_100ns()) - trueUnits) / 1e4;
}

// Sets the clock offMs off the true time.
void SetClockOffMs(double offMs) {
  const auto units = static_cast<std::uint64_t>(
      static_cast<double>(TrueStartUnits() + sim::now_us() * 10) + offMs * 1e4);
  platform::SystemTime time{};
  platform::file_time_to_system_time(platform::FileTime{static_cast<std::uint32_t>(units),
                                                        static_cast<std::uint32_t>(units >> 32)},
                                     time);
  sim::set_utc(time);
}

// The largest true error from fromUs until untilUs, sampled every 100 ms.
struct Watch {
  std::uint64_t untilUs;
  double worstMs = 0;
};

void Sample(Watch& w) {
  w.worstMs = std::max(w.worstMs, std::fabs(ErrorMs()));
  if (sim::now_us() + kSampleUs < w.untilUs) {
    sim::schedule_at_us(sim::now_us() + kSampleUs, [&w] { Sample(w); });
  }
}

void WatchFrom(Watch& w, std::uint64_t fromUs) {
  sim::schedule_at_us(fromUs, [&w] { Sample(w); });
}

int Count(const std::string& log, const std::string& line) {
  int count = 0;
  for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
    ++count;
  }
  return count;
}

// Tockwise with SteerClock=1 on a PC clock gaining 30 ppm, started a second
// behind the GGAs (the first one steps it forward), stopped at quitAtS.
void Prepare() {
  sim::reset();
  test::ResetProgramState();
  ForgetConsoleSetUp();
  sim::set_current_directory(kDir);
  sim::add_serial_port(1);
  sim::write_whole_file(kIni, "[Tockwise]\r\nGPSTimeOffsetMs=300\r\nSteerClock=1\r\n");
  sim::set_pc_clock({30, 0, 86400, 15625, true});
  SetClockOffMs(-1000);
}

std::string RunUntil(int quitAtS) {
  At(quitAtS, [] { sim::press_key(0x51, 'q'); });
  char program[] = "Tockwise.exe";
  char* argv[] = {program, nullptr};
  RunTockwise(1, argv);
  return sim::read_whole_file(kLog);
}

// Wine refuses every change of more than 0.5 s: such a step is named once,
// and the error slewed away, not asked for again every thirty GGAs.
TEST(SteeringFaults, NamesARefusedStepOnceAndSlewsInstead) {
  Prepare();
  test::SendGgaEverySecond(kStartSecondOfDay, 420, kLineFeedAfterUs);
  At(60, [] {
    SetClockOffMs(2000);
    sim::set_time_always_fails(true);
  });
  const std::string log = RunUntil(400);
  EXPECT_EQ(Count(log, " ms refused (error 1314): the error is slewed away instead"), 1) << log;
  EXPECT_EQ(Count(log, "Clock step by -200"), 1) << log;
  EXPECT_EQ(Count(log, "Clock stepped"), 0) << log;
  // Slewed back at the bound for some 300 s: 140 ms or more; left alone, or
  // stepped at last, it would be 2000 or 0 ms.
  EXPECT_LT(ErrorMs(), 1880) << log;
  EXPECT_GT(ErrorMs(), 1500) << log;
}

// A link that stalls delivers every line 100 to 900 ms late for twenty
// minutes: the clock keeps its learned rate and stays within a few ms, and
// the log names the late lines once.
TEST(SteeringFaults, HoldsTheClockWhileTheLinesComeLate) {
  Prepare();
  std::mt19937 random(2026);
  for (int k = 1; k < 2400; ++k) {
    std::uint64_t lineFeedUs = k * kSecondUs + kLineFeedAfterUs;
    if (k >= 600 && k < 1800) {
      lineFeedUs += std::uniform_int_distribution<std::uint64_t>(100000, 900000)(random);
    }
    test::SendGgaAt(kStartSecondOfDay + k, lineFeedUs);
  }
  Watch late{1900 * kSecondUs};
  WatchFrom(late, 600 * kSecondUs);
  const std::string log = RunUntil(2390);
  EXPECT_EQ(Count(log, "Clock steering: the receiver's lines come late ("), 1) << log;
  EXPECT_EQ(Count(log, "Clock stepped"), 0) << log;
  EXPECT_LE(late.worstMs, 5) << log;
}

// The PC sleeps for a night, the receiver silent from a minute before to two
// minutes after; at the resume Windows sets the clock from its RTC. The
// steering measures again, as at a start: a clock behind is stepped forward
// at once, one ahead slewed back, and nothing is made up of the night.
TEST(SteeringFaults, MeasuresAgainAfterTheNight) {
  const struct {
    const char* name;
    double offAtResumeMs;
    const char* logged;  // "" for none
    double boundMs;      // from the first GGA after the resume on
  } rows[] = {
      {"resumed right", 0, "", 5},
      {"resumed 300 ms behind: stepped forward", -300,
       "Clock stepped by +300 ms: behind after a gap of 2", 20},
      {"resumed 200 ms ahead: slewed back", 200, "", 205},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Prepare();
    test::SendGgaEverySecond(kStartSecondOfDay, 600, kLineFeedAfterUs);
    const double offMs = row.offAtResumeMs;
    At(660, [offMs] {
      sim::suspend_us(kNightUs);
      SetClockOffMs(offMs);
    });
    const int resumedS = 660 + static_cast<int>(kNightUs / kSecondUs);
    for (int k = resumedS + 120; k < resumedS + 1200; ++k) {
      test::SendGgaAt(kStartSecondOfDay + k, k * kSecondUs + kLineFeedAfterUs);
    }
    Watch after{(resumedS + 1190ull) * kSecondUs};
    WatchFrom(after, (resumedS + 122ull) * kSecondUs);
    const std::string log = RunUntil(resumedS + 1190);
    if (row.logged[0] != '\0') {
      EXPECT_EQ(Count(log, row.logged), 1) << log;
    }
    EXPECT_EQ(Count(log, "Clock stepped"), row.logged[0] != '\0' ? 1 : 0) << log;
    EXPECT_LE(after.worstMs, row.boundMs) << log;
    EXPECT_LE(std::fabs(ErrorMs()), 5) << log;
  }
}

}  // namespace
