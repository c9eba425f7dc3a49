// The diagnostic lines on the simulated platform: the receiver link's passes
// (link, diagnostics, sleep of 100 ms) over a receiver on COM1 at 4800 bd
// that sends a GGA a second, half a second into it, unless a row says
// otherwise. Each line is taken from the console with the time it appeared.
#include "clocksync/diagnostics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "clocksync/driver.h"
#include "clocksync/keyboard.h"
#include "clocksync/receiver.h"
#include "clocksync/receiver_settings.h"
#include "clocksync/state.h"
#include "platform/clock.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_console.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_serial.h"
#include "tests/test_support.h"

namespace {

constexpr std::uint64_t kSecond = 1000000;  // µs
constexpr char kLogPath[] = "C:\\Tockwise.log";
constexpr char kSetting[] = "System time synchronized at ";

// A GGA for second k of the run (the simulated clock starts at 12:00:00).
std::string Gga(int k, const char* talker, const char* fix) {
  char body[96];
  std::snprintf(body, sizeof body, "%sGGA,%02d%02d%02d,4807.038,N,01131.000,E,%s,08,0.9,545.4,M,,,",
                talker, 12 + k / 3600, k / 60 % 60, k % 60, fix);
  return "$" + test::WithChecksum(body) + "\r\n";
}

void SendGga(int fromS, int toS, const char* talker = "GP", const char* fix = "1") {
  for (int k = fromS; k < toS; ++k) {
    sim::feed_bytes(1, Gga(k, talker, fix), k * kSecond + kSecond / 2, sim::byte_time_us(4800));
  }
}

// Bytes without a line feed, as a receiver sends them at a wrong line speed.
void SendNoise(int fromS, int toS) {
  std::string noise;
  unsigned seed = 12345;
  for (int i = 0; i < (toS - fromS) * 480; ++i) {
    seed = seed * 1103515245u + 12345u;
    const char byte = static_cast<char>(seed >> 16);
    noise += byte == '\n' || byte == '$' ? 'x' : byte;
  }
  sim::feed_bytes(1, noise, fromS * kSecond, sim::byte_time_us(4800));
}

void At(int seconds, std::function<void()> act) {
  sim::schedule_at_us(seconds * kSecond, std::move(act));
}

struct Shown {
  double atS;
  std::string text;
};

// Runs the passes and gives the console's lines other than setting messages.
std::vector<Shown> RunFor(int seconds) {
  std::vector<Shown> shown;
  std::size_t taken = 0;
  while (sim::now_us() < seconds * kSecond) {
    ServiceReceiverLink();
    CheckDiagnostics();
    const std::string& out = sim::stdout_text();
    for (std::size_t end = out.find('\n', taken); end != std::string::npos;
         end = out.find('\n', taken)) {
      const std::string line = out.substr(taken, end - taken);
      if (line.rfind(kSetting, 0) != 0) shown.push_back({sim::now_us() / 1e6, line});
      taken = end + 1;
    }
    platform::sleep_ms(100);
  }
  return shown;
}

// The log's lines other than settings, without their stamps.
std::vector<std::string> LoggedDiagnostics() {
  std::vector<std::string> texts;
  const std::string log = sim::read_whole_file(kLogPath);
  for (std::size_t at = 0; at < log.size();) {
    const std::size_t end = log.find("\r\n", at);
    if (end == std::string::npos || end < at + 14) {
      ADD_FAILURE() << "log line without stamp or CR LF";
      break;
    }
    const std::string text = log.substr(at + 14, end - at - 14);
    if (text.rfind(kSetting, 0) != 0) texts.push_back(text);
    at = end + 2;
  }
  return texts;
}

void StartLink() {
  sim::reset();
  test::ResetProgramState();
  receiverSettings = ReceiverSettings{};
  programState.baudRate = 4800;
  programState.syncIntervalMinutes = 60;
  std::snprintf(programState.logPath, sizeof programState.logPath, "%s", kLogPath);
}

// A line is due at dueS and written at the end of that pass: a pass on an
// open port lasts until a line comes, at most the read budget of 3 s and
// the sleep.
constexpr double kPassS = 3.2;

struct Expected {
  double dueS;
  const char* text;
};

constexpr char kNoSuchPort[] =
    "COM1 cannot be opened: there is no such port (error 2); check GPSComPort in Tockwise.ini "
    "and that the receiver is plugged in";
constexpr char kHeld[] =
    "COM1 cannot be opened: access is denied (error 5), most likely another program holds the "
    "port; close that program";
constexpr char kOpen[] = "COM1 is open";
constexpr char kLost[] =
    "reading COM1 failed (error 22): the receiver was unplugged or its driver failed; the port is "
    "closed and opened again as soon as it is back";
constexpr char kOpenAgain[] = "COM1 is open again";
constexpr char kNoData[] =
    "no data from the receiver on COM1 for 10 s: is it connected and powered, and is COM1 its "
    "port?";
constexpr char kDataAgain[] = "data arrives from the receiver on COM1";
constexpr char kNoFix[] =
    "no fix yet from the receiver on COM1 (fix quality 0) for 60 s: give its antenna a view of "
    "the sky";
constexpr char kFixAgain[] = "the receiver on COM1 sends valid fixes again";
constexpr char kPrivilege[] =
    "Windows refuses to set the clock (error 1314): this account may not set the clock; run "
    "Tockwise as administrator, or as the service";
constexpr char kSetAgain[] = "the clock is set again";

struct Row {
  const char* name;
  std::function<void()> arrange;
  int runS;
  std::vector<Expected> lines;
};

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
       {{10.0,
         "COM1 cannot be set up: SetCommState failed (error 87) at GPSBaudRate=4800; the port is "
         "closed and tried again"},
        {30.0, kOpen}}},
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
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartLink();
    row.arrange();
    const std::vector<Shown> shown = RunFor(row.runS);
    ASSERT_EQ(shown.size(), row.lines.size());
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      SCOPED_TRACE(shown[i].text);
      EXPECT_EQ(shown[i].text, row.lines[i].text);
      EXPECT_GE(shown[i].atS, row.lines[i].dueS);
      EXPECT_LE(shown[i].atS, row.lines[i].dueS + kPassS);
      texts.push_back(shown[i].text);
    }
    EXPECT_EQ(LoggedDiagnostics(), texts);  // the same lines, in the log
  }
}

// An hour of a receiver that keeps coming and going: however often a
// condition begins and ends, the lines stay few.
TEST(Diagnostics, AFlappingOrNoisyHourWritesFewLines) {
  const struct {
    const char* name;
    std::function<void()> arrange;
  } rows[] = {
      {"unplugged and plugged in every 11 s",
       [] {
         sim::add_serial_port(1);
         SendGga(0, 6);
         for (int k = 11; k < 3600; k += 11) {
           At(k, [] { sim::remove_serial_port(1); });
           At(k + 5, [k] {
             sim::add_serial_port(1);
             SendGga(k + 5, k + 11);
           });
         }
       }},
      {"12 s of noise, then a second of sentences",
       [] {
         sim::add_serial_port(1);
         for (int k = 0; k < 3600; k += 13) {
           SendNoise(k, k + 12);
           SendGga(k + 12, k + 13);
         }
       }},
      {"61 s without a fix, then one",
       [] {
         sim::add_serial_port(1);
         for (int k = 0; k < 3600; k += 62) {
           SendGga(k, k + 61, "GP", "0");
           SendGga(k + 61, k + 62);
         }
       }},
      {"every other setting refused",
       [] {
         programState.syncIntervalMinutes = 0;
         sim::add_serial_port(1);
         SendGga(0, 3600);
         for (int k = 0; k < 3600; k += 2) At(k, [] { sim::fail_next_set_time(); });
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    StartLink();
    row.arrange();
    const std::vector<Shown> shown = RunFor(3600);
    // 4 lines at once, then one every 20 s.
    EXPECT_LE(shown.size(), 4u + 3600 / 20);
    EXPECT_GE(shown.size(), 20u);  // the conditions were seen all the same
    for (std::size_t i = 0; i + 7 < shown.size(); ++i) {
      EXPECT_GT(shown[i + 7].atS - shown[i].atS, 60.0) << "8 lines within a minute from " << i;
    }
    EXPECT_EQ(LoggedDiagnostics().size(), shown.size());
  }
}

// The whole program for an hour with a good receiver, keys typed now and
// then: the console and the log hold exactly what they held before there
// were diagnostics, byte for byte.
TEST(Diagnostics, AHealthyHourWritesWhatItAlwaysWrote) {
  sim::reset();
  test::ResetProgramState();
  receiverSettings = ReceiverSettings{};
  ForgetConsoleSetUp();
  sim::set_current_directory("C:\\sim");
  sim::add_serial_port(1);
  SendGga(0, 3610);
  for (int k = 600; k < 3600; k += 600) At(k, [] { sim::type_key(0x58, 'x'); });
  At(3605, [] { sim::type_key(0x51, 'q'); });
  char argument[] = "Tockwise.exe";
  char* argv[] = {argument, nullptr};

  ASSERT_EQ(RunTockwise(1, argv), 0);
  const std::string first = Gga(0, "GP", "1");
  const std::string hourLater = Gga(3601, "GP", "1");
  const std::string firstSetting =
      "System time synchronized at 12:00:00z (" + first.substr(1, first.size() - 3) + ")\n";
  const std::string secondSetting =
      "System time synchronized at 13:00:01z (" + hourLater.substr(1, hourLater.size() - 3) + ")\n";
  const std::string prompt = "q = Quit: \n\n";
  std::string expected =
      "Tockwise PC Time Synchronization V0.0 (on com1 at 4800 bd)\n\n" + prompt + firstSetting;
  for (int k = 600; k < 3600; k += 600) expected += prompt;
  EXPECT_EQ(sim::stdout_text(), expected + secondSetting);
  EXPECT_EQ(sim::stdout_writes(), 2 + 5 + 2);

  const std::string log = sim::read_whole_file("C:\\sim\\Tockwise.log");
  std::string texts;
  for (std::size_t at = 0; at + 14 < log.size();) {
    const std::size_t end = log.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    texts += log.substr(at + 14, end - at - 14) + "|";
    at = end + 2;
  }
  EXPECT_EQ(texts, "Program startup|" + firstSetting + "|" + secondSetting + "|Program shutdown|");
}

// In service mode nobody sees the console: the lines go to the log alone.
TEST(Diagnostics, ServiceModeWritesTheLinesToTheLogOnly) {
  sim::reset();
  test::ResetProgramState();
  receiverSettings = ReceiverSettings{};
  ForgetConsoleSetUp();
  sim::set_registry_string("HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlwick\\Tockwise", "InstallPath",
                           "C:\\svc\\");
  sim::make_directory("C:\\svc");
  At(15, [] { sim::write_whole_file("C:\\svc\\Shutdown.flg", ""); });
  char program[] = "Tockwise.exe";
  char service[] = "@";
  char* argv[] = {program, service, nullptr};

  ASSERT_EQ(RunTockwise(2, argv), 0);
  EXPECT_EQ(sim::stdout_text(),
            "Tockwise PC Time Synchronization V0.0 (on com1 at 4800 bd)\n\nq = Quit: \n\n");
  const std::string log = sim::read_whole_file("C:\\svc\\Tockwise.log");
  EXPECT_NE(log.find(std::string("z ") + kNoSuchPort + "\r\n"), std::string::npos);
}

}  // namespace
