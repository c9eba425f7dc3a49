// The receiver's delay found from the shape of its burst, with the PC's steady
// clock alone: simulated receivers at 4800 and 9600 bd and one sending ten
// times a second, GGA first or after RMC and VTG, with the PC clock right and
// off, with and without --offline -> the GPSTimeOffsetMs suggested against the
// true delay of the GGA's line feed after the sentence's time, and the words
// that say where it came from.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "checker/run_check.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_serial.h"
#include "tests/clocksync/nmea_sentence.h"

namespace {

constexpr int kPort = 3;
constexpr int kFeedMs = 40000;

// hhmmss.ss of an epoch this many ms after 12:00:00.
std::string Stamp(int epochMs) {
  const int t = 12 * 3600 + epochMs / 1000;
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%02d.%02d", t / 3600 % 24, t / 60 % 60, t % 60,
                epochMs % 1000 / 10);
  return text;
}

enum class Expect {
  kPcClock,  // the figure by the PC clock: within 10 ms of the true delay plus the clock's error
  kBurst,    // the burst's: never above the true delay, at most 100 ms below it
  kNone,     // no figure
};

struct BurstRow {
  const char* name;
  std::uint32_t baud;
  int epochsPerSecond;
  bool ggaLast;       // RMC and VTG before the GGA
  int fillSentences;  // GSV sentences after the GGA
  int burstStartMs;   // the burst's first byte after the epoch
  int pcClockMs;      // the PC clock minus the true time
  bool offline;       // --offline
  Expect expect;
  const char* said;  // a piece the report must hold
};

// clang-format off
const BurstRow kRows[] = {
    {"4800, GGA first, the PC clock right", 4800, 1, false, 0, 50, 0, false, Expect::kPcClock,
     "On a PC with no other time source, run TockwiseCheck with --offline instead"},
    {"4800, GGA first, the PC clock 30 s behind", 4800, 1, false, 0, 50, -30000, false,
     Expect::kBurst, "GPSTimeOffsetMs from the burst: the PC clock is off, about 30 s behind."},
    {"4800, GGA after RMC and VTG, the PC clock right", 4800, 1, true, 0, 80, 0, false,
     Expect::kPcClock, "The offset is only as good as the PC clock"},
    {"4800, GGA after RMC and VTG, the PC clock 5 s ahead", 4800, 1, true, 0, 80, 5000, false,
     Expect::kBurst, "the PC clock is off, about 5.1 s ahead."},
    {"9600, GGA first, the PC clock right", 9600, 1, false, 0, 20, 0, false, Expect::kPcClock, ""},
    {"9600, GGA first, the PC clock 5 s ahead", 9600, 1, false, 0, 20, 5000, false, Expect::kBurst,
     "about 5.0 s ahead"},
    {"9600, GGA after RMC and VTG, the PC clock right", 9600, 1, true, 0, 90, 0, false,
     Expect::kPcClock, ""},
    {"9600, GGA after RMC and VTG, the PC clock 30 s behind", 9600, 1, true, 0, 90, -30000, false,
     Expect::kBurst, "about 30 s behind"},
    {"9600, the PC clock 1.5 s ahead: plausible alone, not with the burst", 9600, 1, true, 0, 60,
     1500, false, Expect::kBurst, "ms after the sentence's time, which receivers do not do"},
    {"9600, the PC clock 0.4 s behind: the line feed before its bytes", 9600, 1, true, 0, 60, -400,
     false, Expect::kBurst, "ms before the sentence's time, which receivers do not do"},
    {"9600, the PC clock 0.6 s fast, taken as right: its figure and a word", 9600, 1, true, 0, 60,
     600, false, Expect::kPcClock,
     "ms after its time, later than\n"
     "the 150 ms receivers usually take: either this receiver begins its burst that\n"
     "late, or the PC clock is that much fast. A PC without network time: run\n"
     "TockwiseCheck with --offline.\n"},
    // A receiver that sends its GGA alone 0.7 s after its second, on a right
    // clock: its own figure, not one 0.56 s short.
    {"9600, GGA alone 0.7 s after its second, the PC clock right", 9600, 1, false, 0, 627, 0, false,
     Expect::kPcClock, "By the PC clock the receiver's burst began 62"},
    {"9600, GGA alone 0.7 s after its second, --offline", 9600, 1, false, 0, 627, 0, true,
     Expect::kBurst, "GPSTimeOffsetMs from the burst (--offline)"},
    {"4800, GGA first, the PC clock 0.9 s behind, --offline", 4800, 1, false, 0, 50, -900, true,
     Expect::kBurst, "GPSTimeOffsetMs from the burst (--offline)"},
    {"4800, GGA first, the PC clock 0.1 s fast, --offline", 4800, 1, false, 0, 50, 100, true,
     Expect::kBurst, "GPSTimeOffsetMs from the burst (--offline)"},
    {"10 a second at 38400, the PC clock right", 38400, 10, true, 0, 20, 0, false, Expect::kPcClock,
     ""},
    {"10 a second at 38400, the PC clock 30 s behind", 38400, 10, true, 0, 20, -30000, false,
     Expect::kBurst, "about 30 s behind"},
    {"4800, no quiet gap, the PC clock 30 s behind", 4800, 1, false, 6, 10, -30000, false,
     Expect::kNone, "No GPSTimeOffsetMs: the PC clock is off, about 30 s behind, and the\n"},
    {"4800, no quiet gap, --offline", 4800, 1, false, 6, 10, 0, true, Expect::kNone,
     "No GPSTimeOffsetMs: with --offline it is timed from the receiver's burst"},
};
// clang-format on

std::string BurstLines(const BurstRow& row, int epochMs, std::size_t& ggaEnd) {
  const std::string stamp = Stamp(epochMs);
  const std::string gga =
      NmeaSentence("GPGGA," + stamp + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
  std::string lines;
  if (row.ggaLast) {
    lines +=
        NmeaSentence("GPRMC," + stamp + ",A,4807.038,N,01131.000,E,000.0,000.0,020324,003.1,W,A");
    lines += NmeaSentence("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,A");
  }
  lines += gga;
  ggaEnd = lines.size() - 1;
  for (int i = 0; i < row.fillSentences; ++i) {
    lines += NmeaSentence("GPGSV,6," + std::to_string(i + 1) +
                          ",24,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45");
  }
  return lines;
}

// Feeds the bursts; gives the true delay of the GGA's line feed after its
// epoch (the same for every burst).
int AddReceiver(const BurstRow& row) {
  sim::add_serial_port(kPort);
  sim::set_sender_baud(kPort, row.baud);
  const std::uint64_t byteUs = sim::byte_time_us(row.baud);
  const int periodMs = 1000 / row.epochsPerSecond;
  std::uint64_t trueDelayUs = 0;
  for (int epochMs = 0; epochMs < kFeedMs; epochMs += periodMs) {
    std::size_t ggaEnd = 0;
    const std::string lines = BurstLines(row, epochMs, ggaEnd);
    const std::uint64_t startUs = static_cast<std::uint64_t>(epochMs + row.burstStartMs) * 1000u;
    // The k-th byte is on the line at start + k byte times, and has arrived
    // one byte time later.
    sim::feed_bytes(kPort, lines, startUs + byteUs, byteUs);
    trueDelayUs = (row.burstStartMs * 1000u) + (ggaEnd + 1) * byteUs;
  }
  return static_cast<int>((trueDelayUs + 500) / 1000);
}

void SetPcClock(int pcClockMs) {
  const int ms = 12 * 3600 * 1000 + pcClockMs;
  platform::SystemTime time{2024, 3, 2, 5, 0, 0, 0, 0};
  time.wHour = static_cast<std::uint16_t>(ms / 3600000);
  time.wMinute = static_cast<std::uint16_t>(ms / 60000 % 60);
  time.wSecond = static_cast<std::uint16_t>(ms / 1000 % 60);
  time.wMilliseconds = static_cast<std::uint16_t>(ms % 1000);
  sim::set_utc(time);
}

TEST(CheckerBurst, OffsetAgainstTheTrueDelay) {
  for (const BurstRow& row : kRows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    SetPcClock(row.pcClockMs);
    const int trueDelayMs = AddReceiver(row);
    const std::string baud = std::to_string(row.baud);
    std::vector<char*> argv{const_cast<char*>("TockwiseCheck.exe"), const_cast<char*>("--port"),
                            const_cast<char*>("3"), const_cast<char*>("--baud"),
                            const_cast<char*>(baud.c_str())};
    if (row.offline) argv.push_back(const_cast<char*>("--offline"));
    EXPECT_EQ(RunCheck(static_cast<int>(argv.size()), argv.data()), 0);
    const std::string& report = sim::stdout_text();
    EXPECT_NE(report.find(row.said), std::string::npos) << report;
    EXPECT_EQ(report.find("arrived -"), std::string::npos) << report;
    const std::size_t at = report.find("  GPSTimeOffsetMs=");
    EXPECT_EQ(report.find("GPSTimeOffsetMs from the burst") != std::string::npos,
              row.expect == Expect::kBurst)
        << report;
    if (row.expect == Expect::kNone) {
      EXPECT_EQ(at, std::string::npos) << report;
      EXPECT_NE(report.find("no quiet gap of 40 ms"), std::string::npos) << report;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << report;
    const int suggested = std::atoi(report.c_str() + at + 18);
    SCOPED_TRACE("suggested " + std::to_string(suggested) + " ms, true delay " +
                 std::to_string(trueDelayMs) + " ms\n" + report);
    if (row.expect == Expect::kPcClock) {
      EXPECT_LE(std::abs(suggested - (trueDelayMs + row.pcClockMs)), 10);
    } else {
      EXPECT_LE(suggested, trueDelayMs) << "the burst's offset leaves the clock behind";
      EXPECT_GE(suggested, trueDelayMs - row.burstStartMs - 10);
    }
  }
}

}  // namespace
