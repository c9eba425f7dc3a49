// The diagnostic lines on the simulated platform, condition by condition:
// each line taken from the console with the time it appeared, and the same
// lines in the log.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "platform/sim/sim_serial.h"
#include "tests/clocksync/diagnostics/diagnostics_support.h"
#include "tests/clocksync/test_support.h"

namespace {

using namespace diagnostics_test;

constexpr char kHeld[] =
    "COM1 cannot be opened: access is denied (error 5), most likely another program holds the "
    "port; close that program";
constexpr char kRefusedSpeed[] =
    "COM1 cannot be set up: SetCommState failed (error 87) at GPSBaudRate=4800; the port is closed "
    "and tried again";
constexpr char kOpen[] = "COM1 is open";
constexpr char kLost[] =
    "reading COM1 failed (error 22): the receiver was unplugged or its driver failed; the port is "
    "closed and opened again as soon as it is back";
constexpr char kOpenAgain[] = "COM1 is open again";
constexpr char kNoData[] =
    "no data from the receiver on COM1 for 10 s: is it connected and powered, and is COM1 its "
    "port?";
constexpr char kDataAgain[] = "data arrives from the receiver on COM1";
constexpr char kFixAgain[] = "the receiver on COM1 sends valid fixes again";
constexpr char kSetAgain[] = "the clock is set again";

// A GGA of a high-precision receiver for second k: 96 characters of text.
std::string LongGga(int k) {
  char body[128];
  std::snprintf(body, sizeof body,
                "GPGGA,%02d%02d%02d.000,4807.0381234567,N,01131.0001234567,E,1,12,0.55,545.4231,M,"
                "46.9000,M,1.5,0123",
                12 + k / 3600, k / 60 % 60, k % 60);
  return "$" + test::WithChecksum(body) + "\r\n";
}

TEST(Diagnostics, NameEachConditionOnceWhenItHasLastedAndItsEnd) {
  const Row rows[] = {
      {"a healthy receiver: nothing",
       [] {
         sim::add_serial_port(1);
         SendGga(0, 200);
       },
       200,
       {}},
      {"no such port, then plugged in",
       [] {
         At(30, [] {
           sim::add_serial_port(1);
           SendGga(31, 60);
         });
       },
       60,
       {{10.0, kNoSuchPort}, {30.0, kOpen}}},
      {"a port another program holds",
       [] {
         sim::add_serial_port(1);
         sim::set_serial_fault(1, sim::SerialFault::kOpen, true);
         SendGga(0, 60);
         At(30, [] { sim::set_serial_fault(1, sim::SerialFault::kOpen, false); });
       },
       60,
       {{10.0, kHeld}, {30.0, kOpen}}},
      {"a line speed the port refuses",
       [] {
         sim::add_serial_port(1);
         sim::set_serial_fault(1, sim::SerialFault::kSetCommState, true);
         SendGga(0, 60);
         At(30, [] { sim::set_serial_fault(1, sim::SerialFault::kSetCommState, false); });
       },
       60,
       {{10.0, kRefusedSpeed}, {30.0, kOpen}}},
      // The port's conditions follow one another with no end line between them:
      // "is open" only once it is.
      {"no such port, then a line speed the port refuses, then accepted",
       [] {
         At(30, [] {
           sim::add_serial_port(1);
           sim::set_serial_fault(1, sim::SerialFault::kSetCommState, true);
           SendGga(31, 80);
         });
         At(60, [] { sim::set_serial_fault(1, sim::SerialFault::kSetCommState, false); });
       },
       80,
       {{10.0, kNoSuchPort}, {40.0, kRefusedSpeed}, {60.0, kOpen}}},
      {"a line speed the port refuses, then unplugged, then plugged in",
       [] {
         sim::add_serial_port(1);
         sim::set_serial_fault(1, sim::SerialFault::kSetCommState, true);
         At(20, [] { sim::remove_serial_port(1); });
         At(40, [] {
           sim::add_serial_port(1);
           SendGga(41, 60);
         });
       },
       60,
       {{10.0, kRefusedSpeed}, {30.0, kNoSuchPort}, {40.0, kOpen}}},
      {"held by another program, then gone, then free",
       [] {
         sim::add_serial_port(1);
         sim::set_serial_fault(1, sim::SerialFault::kOpen, true);
         At(20, [] { sim::remove_serial_port(1); });
         At(40, [] {
           sim::add_serial_port(1);
           SendGga(41, 60);
         });
       },
       60,
       {{10.0, kHeld}, {30.0, kNoSuchPort}, {40.0, kOpen}}},
      {"time-outs the port refuses",
       [] {
         sim::add_serial_port(1);
         sim::set_serial_fault(1, sim::SerialFault::kSetCommTimeouts, true);
       },
       30,
       {{10.0,
         "COM1 cannot be set up: SetCommTimeouts failed (error 31); the port is closed and tried "
         "again"}}},
      {"a silent receiver, then sentences",
       [] {
         sim::add_serial_port(1);
         SendGga(30, 60);
       },
       60,
       {{10.0, kNoData}, {30.5, kDataAgain}}},
      {"noise, as at a wrong line speed, then sentences",
       [] {
         sim::add_serial_port(1);
         SendNoise(0, 40);
         SendGga(40, 70);
       },
       70,
       // A line that never pauses is drained for 1 s: the port opens then.
       {{11.0,
         "data but no NMEA sentence from the receiver on COM1 for 10 s: most likely a wrong line "
         "speed; GPSBaudRate is 4800, set the receiver's (often 4800, 9600 or 38400)"},
        {40.5, "NMEA sentences arrive from the receiver on COM1"}}},
      {"a high-precision receiver's GGAs of more than 95 characters: nothing",
       [] {
         sim::add_serial_port(1);
         for (int k = 0; k < 30; ++k) {
           sim::feed_bytes(1, LongGga(k), k * kSecond + kSecond / 2, sim::byte_time_us(4800));
         }
       },
       30,
       {}},
      {"GNGGA only, then GPGGA",
       [] {
         sim::add_serial_port(1);
         SendGga(0, 40, "GN");
         SendGga(40, 70);
       },
       70,
       {{10.0, "the receiver on COM1 sends GNGGA only, no GGA of GPSTalkers=GP: set GPSTalkers=GN"},
        {40.5, "GGA sentences of GPSTalkers=GP arrive from the receiver on COM1"}}},
      {"GGAs with wrong checksums only",
       [] {
         static const std::string kRmc =
             "$" + test::WithChecksum("GPRMC,120000,A,4807.038,N,01131.000,E,0.0,0.0,050324,,") +
             "\r\n";
         sim::add_serial_port(1);
         for (int k = 0; k < 30; ++k) {
           std::string bad = Gga(k, "GP", "1");
           bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';
           sim::feed_bytes(1, bad + kRmc, k * kSecond + kSecond / 2, sim::byte_time_us(4800));
         }
       },
       30,
       {{10.0,
         "the GGA sentences from the receiver on COM1 have wrong checksums, for 10 s: is the "
         "line disturbed, or the line speed wrong?"}}},
      {"no fix for 60 s, then a fix",
       [] {
         sim::add_serial_port(1);
         SendGga(0, 100, "GP", "0");
         SendGga(100, 120);
       },
       120,
       {{60.0, kNoFix}, {100.5, kFixAgain}}},
      {"fix quality 2 only",
       [] {
         sim::add_serial_port(1);
         SendGga(0, 100, "GP", "2");
       },
       100,
       {{60.0,
         "fix quality 2 from the receiver on COM1 is not accepted (GPSFixQualities=1), and no "
         "other "
         "for 60 s: to use it, add 2 to GPSFixQualities"}}},
      {"fix quality 6 only: an estimate, never advised",
       [] {
         sim::add_serial_port(1);
         SendGga(0, 100, "GP", "6");
       },
       100,
       {{60.0,
         "fix quality 6 from the receiver on COM1 is not accepted (GPSFixQualities=1), and no "
         "other for 60 s: that is no fix to set the clock from; give its antenna a view of the "
         "sky"}}},
      {"fix quality 12 only: the whole field is judged, 12 is not 1",
       [] {
         sim::add_serial_port(1);
         SendGga(0, 100, "GP", "12");
       },
       100,
       {{60.0,
         "fix quality 12 from the receiver on COM1 is not accepted (GPSFixQualities=1), and no "
         "other for 60 s: that is no fix to set the clock from; give its antenna a view of the "
         "sky"}}},
      {"fix qualities 6 and 2: only 2 advised",
       [] {
         sim::add_serial_port(1);
         SendGga(0, 20, "GP", "6");
         SendGga(20, 100, "GP", "2");
       },
       100,
       {{60.0,
         "fix quality 6,2 from the receiver on COM1 is not accepted (GPSFixQualities=1), and no "
         "other for 60 s: to use it, add 2 to GPSFixQualities"}}},
      {"no privilege to set the clock, then granted",
       [] {
         sim::add_serial_port(1);
         sim::set_time_always_fails(true);
         SendGga(0, 60);
         At(30, [] { sim::set_time_always_fails(false); });
       },
       60,
       {{0.5, kPrivilege}, {30.5, kSetAgain}}},
      {"a setting refused with another error",
       [] {
         sim::add_serial_port(1);
         sim::set_time_always_fails(true);
         sim::set_time_refusal_error(5);
         SendGga(0, 20);
       },
       20,
       {{0.5, "Windows refuses to set the clock (error 5)"}}},
      {"unplugged, then plugged in again",
       [] {
         sim::add_serial_port(1);
         SendGga(0, 20);
         At(20, [] { sim::remove_serial_port(1); });
         At(40, [] {
           sim::add_serial_port(1);
           SendGga(41, 60);
         });
       },
       60,
       {{20.0, kLost}, {40.0, kOpenAgain}}},
      // A GGA's line feed comes 0.63 s into each second; the pause reads after it.
      {"unplugged during the pause, plugged in again",
       [] {
         sim::add_serial_port(1);
         SendGga(0, 20);
         sim::schedule_at_us(20 * kSecond + 65 * kSecond / 100, [] { sim::remove_serial_port(1); });
         At(40, [] {
           sim::add_serial_port(1);
           SendGga(41, 60);
         });
       },
       60,
       {{20.65, kLost}, {40.0, kOpenAgain}}},
      {"a line error during the pause",
       [] {
         sim::add_serial_port(1);
         SendGga(0, 40);
         sim::schedule_at_us(20 * kSecond + 65 * kSecond / 100,
                             [] { sim::set_serial_fault(1, sim::SerialFault::kRead, true); });
         sim::schedule_at_us(20 * kSecond + 7 * kSecond / 10,
                             [] { sim::set_serial_fault(1, sim::SerialFault::kRead, false); });
       },
       40,
       {{20.65,
         "reading COM1 failed (error 995), most likely on a line error (framing, overrun or "
         "parity): the port is closed and opened again"},
        {20.65, kOpenAgain}}},
      {"a read aborted by a line error",
       [] {
         sim::add_serial_port(1);
         SendGga(0, 40);
         At(20, [] { sim::set_serial_fault(1, sim::SerialFault::kRead, true); });
         sim::schedule_at_us(20 * kSecond + kSecond / 5,
                             [] { sim::set_serial_fault(1, sim::SerialFault::kRead, false); });
       },
       40,
       {{20.0,
         "reading COM1 failed (error 995), most likely on a line error (framing, overrun or "
         "parity): the port is closed and opened again"},
        {20.0, kOpenAgain}}},
  };
  for (const Row& row : rows) ExpectLines(row);
}

}  // namespace
