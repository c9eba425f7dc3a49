// The receiver and the passes for the diagnostics tests: a receiver on COM1
// at 4800 bd that sends a GGA a second, half a second into it, the link's
// passes as the main loop makes them (link, diagnostics, the pause of 100 ms
// spent reading), and the lines they wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "clocksync/diagnostics/diagnostics.h"
#include "clocksync/receiver.h"
#include "clocksync/settings/receiver_settings.h"
#include "clocksync/settings/state.h"
#include "platform/clock.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_serial.h"
#include "tests/clocksync/test_support.h"

namespace diagnostics_test {

constexpr std::uint64_t kSecond = 1000000;  // µs
constexpr char kLogPath[] = "C:\\Tockwise.log";
constexpr char kSetting[] = "System time synchronized at ";

// A GGA for second k of the run (the simulated clock starts at 12:00:00).
inline std::string Gga(int k, const char* talker, const char* fix) {
  char body[96];
  std::snprintf(body, sizeof body, "%sGGA,%02d%02d%02d,4807.038,N,01131.000,E,%s,08,0.9,545.4,M,,,",
                talker, 12 + k / 3600, k / 60 % 60, k % 60, fix);
  return "$" + test::WithChecksum(body) + "\r\n";
}

inline void SendGga(int fromS, int toS, const char* talker = "GP", const char* fix = "1") {
  for (int k = fromS; k < toS; ++k) {
    sim::feed_bytes(1, Gga(k, talker, fix), k * kSecond + kSecond / 2, sim::byte_time_us(4800));
  }
}

// Bytes without a line feed, as a receiver sends them at a wrong line speed.
inline void SendNoise(int fromS, int toS) {
  std::string noise;
  unsigned seed = 12345;
  for (int i = 0; i < (toS - fromS) * 480; ++i) {
    seed = seed * 1103515245u + 12345u;
    const char byte = static_cast<char>(seed >> 16);
    noise += byte == '\n' || byte == '$' ? 'x' : byte;
  }
  sim::feed_bytes(1, noise, fromS * kSecond, sim::byte_time_us(4800));
}

inline void At(int seconds, std::function<void()> act) {
  sim::schedule_at_us(seconds * kSecond, std::move(act));
}

struct Shown {
  double atS;
  std::string text;
};

// Runs the passes and gives the console's lines other than setting messages.
inline std::vector<Shown> RunFor(int seconds) {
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
    PauseReadingReceiver(100);
  }
  return shown;
}

// The log's lines other than settings, without their stamps.
inline std::vector<std::string> LoggedDiagnostics() {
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

inline void StartLink() {
  sim::reset();
  test::ResetProgramState();
  receiverSettings = ReceiverSettings{};
  programState.baudRate = 4800;
  programState.syncIntervalMinutes = 60;
  std::snprintf(programState.logPath, sizeof programState.logPath, "%s", kLogPath);
}

// A line is due at dueS and written at the end of that pass: a pass on an
// open port lasts until a line comes, at most the read budget of 3 s and
// the pause.
constexpr double kPassS = 3.2;

struct Expected {
  double dueS;
  const char* text;
};

struct Row {
  const char* name;
  std::function<void()> arrange;
  int runS;
  std::vector<Expected> lines;
};

// Runs a row from the start of the link and checks its lines: the texts in
// order, on the console and in the log, each within its pass of when it is due.
inline void ExpectLines(const Row& row) {
  SCOPED_TRACE(row.name);
  StartLink();
  row.arrange();
  const std::vector<Shown> shown = RunFor(row.runS);
  std::vector<std::string> texts, expected;
  for (const Shown& line : shown) texts.push_back(line.text);
  for (const Expected& line : row.lines) expected.push_back(line.text);
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(LoggedDiagnostics(), texts);
  if (shown.size() != row.lines.size()) return;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(shown[i].text);
    EXPECT_GE(shown[i].atS, row.lines[i].dueS);
    EXPECT_LE(shown[i].atS, row.lines[i].dueS + kPassS);
  }
}

constexpr char kNoFix[] =
    "no fix yet from the receiver on COM1 (fix quality 0) for 60 s: give its antenna a view of "
    "the sky";
constexpr char kPrivilege[] =
    "Windows refuses to set the clock (error 1314): this account may not set the clock; run "
    "Tockwise as administrator, or as the service";
constexpr char kNoSuchPort[] =
    "COM1 cannot be opened: there is no such port (error 2); check GPSComPort in Tockwise.ini "
    "and that the receiver is plugged in";

}  // namespace diagnostics_test
