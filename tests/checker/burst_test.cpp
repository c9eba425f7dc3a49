// The receiver's delay found from the shape of its burst, with the PC's steady
// clock alone: simulated receivers at 4800 and 9600 bd and one sending ten
// times a second, GGA first or after RMC and VTG, with the PC clock right and
// off -> the GPSTimeOffsetMs suggested against the true delay of the GGA's
// line feed after the sentence's time.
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

struct BurstRow {
  const char* name;
  std::uint32_t baud;
  int epochsPerSecond;
  bool ggaLast;       // RMC and VTG before the GGA
  int fillSentences;  // GSV sentences after the GGA
  int burstStartMs;   // the burst's first byte after the epoch
  int pcClockMs;      // the PC clock minus the true time
  bool fromBurst;     // the offset is expected from the burst shape
  int toleranceMs;    // of the suggested offset against the true delay; -1: none given
};

// clang-format off
const BurstRow kRows[] = {
    {"4800, GGA first, the PC clock right", 4800, 1, false, 0, 50, 0, false, 10},
    {"4800, GGA first, the PC clock 30 s behind", 4800, 1, false, 0, 50, -30000, true, 100},
    {"4800, GGA after RMC and VTG, the PC clock right", 4800, 1, true, 0, 80, 0, false, 10},
    {"4800, GGA after RMC and VTG, the PC clock 5 s ahead", 4800, 1, true, 0, 80, 5000, true, 100},
    {"9600, GGA first, the PC clock right", 9600, 1, false, 0, 20, 0, false, 10},
    {"9600, GGA first, the PC clock 5 s ahead", 9600, 1, false, 0, 20, 5000, true, 100},
    {"9600, GGA after RMC and VTG, the PC clock right", 9600, 1, true, 0, 90, 0, false, 10},
    {"9600, GGA after RMC and VTG, the PC clock 30 s behind", 9600, 1, true, 0, 90, -30000, true,
     100},
    {"9600, the PC clock 1.5 s ahead: plausible alone, not with the burst", 9600, 1, true, 0, 60,
     1500, true, 100},
    {"9600, the PC clock 0.4 s behind: the line feed before its bytes", 9600, 1, true, 0, 60, -400,
     true, 100},
    {"10 a second at 38400, the PC clock right", 38400, 10, true, 0, 20, 0, false, 10},
    {"10 a second at 38400, the PC clock 30 s behind", 38400, 10, true, 0, 20, -30000, true, 100},
    {"4800, no quiet gap, the PC clock 30 s behind", 4800, 1, false, 6, 10, -30000, false, -1},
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
    EXPECT_EQ(RunCheck(static_cast<int>(argv.size()), argv.data()), 0);
    const std::string& report = sim::stdout_text();
    const std::size_t at = report.find("  GPSTimeOffsetMs=");
    EXPECT_EQ(report.find("GPSTimeOffsetMs from the burst") != std::string::npos, row.fromBurst)
        << report;
    if (row.toleranceMs < 0) {
      EXPECT_EQ(at, std::string::npos) << report;
      EXPECT_NE(report.find("no quiet gap of 40 ms"), std::string::npos) << report;
      EXPECT_NE(report.find("No GPSTimeOffsetMs:"), std::string::npos) << report;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << report;
    const int suggested = std::atoi(report.c_str() + at + 18);
    EXPECT_LE(std::abs(suggested - trueDelayMs), row.toleranceMs)
        << "true delay " << trueDelayMs << " ms\n"
        << report;
    if (row.fromBurst) {
      EXPECT_LE(suggested, trueDelayMs) << "the burst's offset leaves the clock behind";
    }
  }
}

}  // namespace
