// The settings warnings of a whole start: on the console as ever, and in the
// log too; in service mode, where nobody reads the console, also as events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clocksync/driver.h"
#include "clocksync/keyboard.h"
#include "clocksync/settings/receiver_settings.h"
#include "events/event_ids.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_windows_event_log.h"
#include "tests/clocksync/test_support.h"

namespace {

constexpr char kTockwiseKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlwick\\Tockwise";
constexpr char kOffsetWarning[] =
    "Tockwise.ini: GPSTimeOffsetMs \"452ms\" is not a whole number from -5000 to 5000; using 1000";
constexpr char kTwiceWarning[] = "Tockwise.ini: GPSComPort is given twice; the first, COM3, counts";

struct Row {
  const char* name;
  bool service;
  const char* ini;  // nullptr: no Tockwise.ini
  std::vector<std::string> warnings;
};

int RunProgram(bool service) {
  char program[] = "Tockwise.exe";
  char at[] = "@";
  char* argv[] = {program, at, nullptr};
  return RunTockwise(service ? 2 : 1, argv);
}

// The log's texts after "Program startup" and the banner's line, up to
// "Program shutdown".
std::vector<std::string> LoggedBetween(const std::string& log) {
  std::vector<std::string> texts;
  for (std::size_t at = 0; at < log.size();) {
    const std::size_t end = log.find("\r\n", at);
    if (end == std::string::npos) break;
    texts.push_back(log.substr(at + 14, end - at - 14));
    at = end + 2;
  }
  EXPECT_GE(texts.size(), 3u);
  if (texts.size() < 3) return texts;
  EXPECT_EQ(texts[1].rfind("Tockwise PC Time Synchronization V0.0 (on com", 0), 0u) << texts[1];
  return std::vector<std::string>(texts.begin() + 2, texts.end() - 1);
}

TEST(SettingsWarnings, ReachTheLogAndInServiceModeTheEventLog) {
  const Row rows[] = {
      {"a bad value, by hand", false, "GPSTimeOffsetMs=452ms\r\n", {kOffsetWarning}},
      {"a bad value, as the service", true, "GPSTimeOffsetMs=452ms\r\n", {kOffsetWarning}},
      {"a key given twice, as the service",
       true,
       "GPSComPort=3\r\nGPSComPort=4\r\n",
       {kTwiceWarning}},
      {"no Tockwise.ini, by hand",
       false,
       nullptr,
       {"Tockwise.ini: C:\\sim\\Tockwise.ini was not found; the defaults are used"}},
      {"no Tockwise.ini, as the service",
       true,
       nullptr,
       {"Tockwise.ini: C:\\sim\\\\Tockwise.ini was not found; the defaults are used"}},
      {"good settings", true, "GPSTimeOffsetMs=452\r\n", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    test::ResetProgramState();
    receiverSettings = ReceiverSettings{};
    ForgetConsoleSetUp();
    sim::set_current_directory("C:\\sim");
    sim::set_registry_string(kTockwiseKey, "InstallPath", "C:\\sim\\");
    if (row.ini)
      sim::write_whole_file("C:\\sim\\Tockwise.ini", std::string("[Tockwise]\r\n") + row.ini);
    sim::schedule_at_us(1000000, [] { sim::write_whole_file("C:\\sim\\Shutdown.flg", ""); });

    ASSERT_EQ(RunProgram(row.service), 0);
    std::string shown;
    for (const std::string& warning : row.warnings) shown += warning + "\n";
    EXPECT_EQ(sim::stdout_text().substr(0, shown.size()), shown);
    EXPECT_EQ(LoggedBetween(sim::read_whole_file("C:\\sim\\Tockwise.log")), row.warnings);
    const std::vector<sim::ReportedEvent>& events = sim::reported_events();
    ASSERT_EQ(events.size(), row.service ? row.warnings.size() : 0u);
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].eventId, events::kSettingsWarning);
      EXPECT_EQ(events[i].level, platform::EventLevel::kWarning);
      EXPECT_EQ(events[i].text, row.warnings[i]);
    }
  }
}

}  // namespace
