#include "tests/clocksync/test_support.h"

#include <cstdio>

#include "clocksync/clock_steering.h"
#include "clocksync/diagnostics/diagnostics.h"
#include "clocksync/jump_follow.h"
#include "clocksync/link/receiver_date.h"
#include "clocksync/records/setting_stats.h"
#include "clocksync/settings/state.h"
#include "clocksync/settings/steering_setting.h"
#include "platform/sim/sim_serial.h"

namespace test {

std::string WithChecksum(const std::string& body) {
  unsigned sum = 0;
  for (unsigned char ch : body) sum ^= ch;
  char digits[4];
  std::snprintf(digits, sizeof digits, "%02X", sum);
  return body + "*" + digits;
}

platform::SystemTime Time(int year, int month, int day, int hour, int minute, int second,
                          int millisecond) {
  platform::SystemTime t{};
  t.wYear = static_cast<std::uint16_t>(year);
  t.wMonth = static_cast<std::uint16_t>(month);
  t.wDay = static_cast<std::uint16_t>(day);
  t.wHour = static_cast<std::uint16_t>(hour);
  t.wMinute = static_cast<std::uint16_t>(minute);
  t.wSecond = static_cast<std::uint16_t>(second);
  t.wMilliseconds = static_cast<std::uint16_t>(millisecond);
  return t;
}

std::string Show(const platform::SystemTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  return text;
}

void ResetProgramState() {
  programState = ProgramState{};
  ForgetReceivedDate(DayNumber(2024, 1, 1));  // a build day the tests' dates follow
  StartDiagnostics(true);
  TurnStatisticsOff();
  TurnSteeringOff();
  PrepareClockSteering();
  ForgetClockJumps();
}

void SendGgaAt(int secondOfDay, std::uint64_t lineFeedUs) {
  char time[16];
  const int s = secondOfDay;
  std::snprintf(time, sizeof time, "%02d%02d%02d", s / 3600 % 24, s / 60 % 60, s % 60);
  const std::string text = "$" +
                           WithChecksum(std::string("GPGGA,") + time +
                                        ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
                           "\r\n";
  sim::feed_bytes(1, text, lineFeedUs - (text.size() - 1) * sim::byte_time_us(4800),
                  sim::byte_time_us(4800));
}

void SendGgaEverySecond(int startSecondOfDay, int seconds, std::uint64_t lineFeedAfterUs) {
  constexpr std::uint64_t kSecondUs = 1000000;
  for (int k = 1; k < seconds; ++k) {
    SendGgaAt(startSecondOfDay + k, k * kSecondUs + lineFeedAfterUs);
  }
}

}  // namespace test
