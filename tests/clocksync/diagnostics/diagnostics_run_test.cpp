// The diagnostics over long runs: an hour of receivers that keep failing and
// recovering, an hour of the whole program with a good receiver, and service
// mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "clocksync/driver.h"
#include "clocksync/keyboard.h"
#include "clocksync/settings/receiver_settings.h"
#include "clocksync/settings/state.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_console.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_serial.h"
#include "tests/clocksync/diagnostics/diagnostics_support.h"
#include "tests/clocksync/test_support.h"

namespace {

using namespace diagnostics_test;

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
  sim::write_whole_file("C:\\sim\\Tockwise.ini", "[Tockwise]\r\n");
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
  EXPECT_EQ(texts, "Program startup|Tockwise PC Time Synchronization V0.0 (on com1 at 4800 bd)|" +
                       firstSetting + "|" + secondSetting + "|Program shutdown|");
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
  sim::write_whole_file("C:\\svc\\Tockwise.ini", "[Tockwise]\r\n");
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
