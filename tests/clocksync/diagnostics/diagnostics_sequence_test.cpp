// The diagnostic lines when problems follow one another: the line budget
// after a quiet minute, refusals with changing errors, and the fix
// qualities a receiver sends over time.
#include <gtest/gtest.h>

#include "clocksync/settings/state.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_serial.h"
#include "tests/clocksync/diagnostics/diagnostics_support.h"

namespace {

using namespace diagnostics_test;

constexpr char kDenied[] = "Windows refuses to set the clock (error 5)";

// Every setting from `fromS` on is refused, with error 1314 or 5 in turn
// each second up to `lastChangeS`, then with 1314.
void RefuseInTurn(int fromS, int lastChangeS) {
  At(fromS, [] { sim::set_time_always_fails(true); });
  for (int k = fromS; k <= lastChangeS; ++k) {
    At(k, [k, fromS] { sim::set_time_refusal_error((k - fromS) % 2 == 0 ? 1314 : 5); });
  }
}

TEST(Diagnostics, ProblemsThatFollowOneAnother) {
  const Row rows[] = {
      {"refused with one error, then with another: both named",
       [] {
         sim::add_serial_port(1);
         sim::set_time_always_fails(true);
         SendGga(0, 20);
         At(10, [] { sim::set_time_refusal_error(5); });
       },
       20,
       {{0.5, kPrivilege}, {10.5, kDenied}}},
      // A setting is tried every second; the budget has been full since the start.
      {"a quiet minute, then five lines at once: the fifth waits its 20 s",
       [] {
         programState.syncIntervalMinutes = 0;
         sim::add_serial_port(1);
         SendGga(0, 100);
         RefuseInTurn(70, 74);
       },
       100,
       {{70.5, kPrivilege},
        {71.5, kDenied},
        {72.5, kPrivilege},
        {73.5, kDenied},
        {90.5, kPrivilege}}},
      {"after an accepted fix, no fix again is no fix, whatever came before",
       [] {
         sim::add_serial_port(1);
         SendGga(0, 10, "GP", "2");
         SendGga(10, 20);
         SendGga(20, 100, "GP", "0");
       },
       100,
       {{79.5, kNoFix}}},
  };
  for (const Row& row : rows) ExpectLines(row);
}

}  // namespace
