// The program's own delay: from a GGA's line feed reaching the driver's queue
// to the clock setting, for receivers that send their GGA inside a burst of
// other sentences, from 1 to 100 lines a second, with and without a USB
// adapter that hands bytes over in chunks. Two simulated minutes each through
// the program's passes: the link's read, then the pause spent reading. The
// setting happens as the read of the line feed returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "clocksync/receiver.h"
#include "clocksync/settings/state.h"
#include "platform/clock.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_serial.h"
#include "tests/clocksync/capture_replay.h"
#include "tests/clocksync/test_support.h"

namespace {

constexpr std::uint64_t kStartUs = 1000000;         // after the port's opening
constexpr std::uint64_t kRunUs = 120 * 1000000ull;  // two minutes
constexpr std::uint64_t kP95LimitUs = 5000;
constexpr std::uint64_t kMaxLimitUs = 20000;
// The pause is timed on the millisecond counter, so it may begin up to 1 ms
// into a tick; its last read may wait 50 ms for a byte.
constexpr std::uint64_t kShortestPauseUs = 99000;
constexpr std::uint64_t kLongestPauseUs = 151000;

// One sentence of an epoch; hundredths count up from 12:00:00.00 so that
// every text differs.
std::string Sentence(const std::string& type, std::uint64_t hundredths) {
  const std::uint64_t s = hundredths / 100;
  char time[16];
  std::snprintf(time, sizeof time, "%02u%02u%02u.%02u", static_cast<unsigned>(12 + s / 3600 % 12),
                static_cast<unsigned>(s / 60 % 60), static_cast<unsigned>(s % 60),
                static_cast<unsigned>(hundredths % 100));
  std::string body;
  if (type == "GGA") {
    body = std::string("GPGGA,") + time + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
  } else if (type == "RMC") {
    body = std::string("GPRMC,") + time + ",A,4807.038,N,01131.000,E,000.0,000.0,050324,003.1,W";
  } else if (type == "GLL") {
    body = std::string("GPGLL,4807.038,N,01131.000,E,") + time + ",A,A";
  } else if (type == "VTG") {
    body = "GPVTG,000.0,T,357.0,M,000.0,N,000.0,K,A";
  } else if (type == "GSA") {
    body = "GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1";
  } else {
    body = "GPGSV,3,1,11,08,75,303,44,07,66,172,51,11,51,055,36,28,39,325,36";
  }
  return "$" + test::WithChecksum(body) + "\r\n";
}

struct Row {
  const char* name;
  std::uint32_t baud;
  std::vector<std::string> order;  // an epoch's sentences; empty: bundg_zeus_9.nmea
  int hz;                          // epochs a second
  std::uint32_t chunkBytes;        // a USB adapter's chunks; 0: none
  std::uint64_t callCostUs;
};

// Sends the row's receiver output for the run; returns the stream positions
// of the GGA line feeds, in order, and their texts.
struct Sent {
  std::vector<std::uint64_t> ggaLineFeeds;
  std::vector<std::string> ggaTexts;
  std::size_t lines = 0;
};

Sent SendStream(const Row& row) {
  std::vector<std::string> epochs;
  if (row.order.empty()) {
    epochs = replay::Epochs(replay::ReadCapture("bundg_zeus_9.nmea"));  // all its GPGGA are good
  }
  Sent sent;
  std::uint64_t fed = 0;
  std::uint32_t jitter = 1;
  const std::uint64_t periodUs = 1000000 / static_cast<std::uint64_t>(row.hz);
  for (std::uint64_t n = 0; n * periodUs < kRunUs; ++n) {
    std::string epoch;
    if (row.order.empty()) {
      epoch = epochs[n % epochs.size()];
    } else {
      for (const std::string& type : row.order) epoch += Sentence(type, n * 100 / row.hz);
    }
    // A receiver starts its output a few ms after the epoch, never quite the same.
    jitter = jitter * 1103515245u + 12345u;
    sim::feed_bytes(1, epoch, kStartUs + n * periodUs + (jitter >> 16) % 8000,
                    sim::byte_time_us(row.baud));
    for (const std::string& record : replay::Records(epoch)) {
      if (record.compare(0, 7, "$GPGGA,") == 0) {
        sent.ggaLineFeeds.push_back(fed + record.size() - 1);
        sent.ggaTexts.push_back(record.substr(1, record.find_first_of("\r\n") - 1));
      }
      fed += record.size();
      ++sent.lines;
    }
  }
  return sent;
}

struct Outcome {
  std::vector<std::uint64_t> delaysUs;  // of every GGA, in order
  std::uint64_t shortestPauseUs = ~0ull;
  std::uint64_t longestPauseUs = 0;
};

Outcome RunPasses(const Sent& sent) {
  Outcome outcome;
  while (sim::now_us() < kStartUs + kRunUs + 1000000) {
    ServiceReceiverLink();
    const std::uint64_t pauseStart = sim::now_us();
    PauseReadingReceiver(100);
    outcome.shortestPauseUs = std::min(outcome.shortestPauseUs, sim::now_us() - pauseStart);
    outcome.longestPauseUs = std::max(outcome.longestPauseUs, sim::now_us() - pauseStart);
  }
  const std::vector<sim::LineEndDelivery>& delivered = sim::delivered_line_ends(1);
  for (std::uint64_t lineFeed : sent.ggaLineFeeds) {
    const auto it = std::lower_bound(
        delivered.begin(), delivered.end(), lineFeed,
        [](const sim::LineEndDelivery& d, std::uint64_t index) { return d.index < index; });
    if (it == delivered.end() || it->index != lineFeed) continue;
    outcome.delaysUs.push_back(it->deliveredUs - it->arrivedUs);
  }
  return outcome;
}

bool EveryLineReadOnceInOrder(std::size_t lines) {
  const std::vector<sim::LineEndDelivery>& delivered = sim::delivered_line_ends(1);
  for (std::size_t k = 1; k < delivered.size(); ++k) {
    if (delivered[k].index <= delivered[k - 1].index) return false;
  }
  return delivered.size() == lines;
}

std::uint64_t Percentile95(std::vector<std::uint64_t> values) {
  std::sort(values.begin(), values.end());
  return values[(values.size() * 95 + 99) / 100 - 1];
}

TEST(SettingDelay, EveryGgaSetsTheClockAsItsLineFeedArrives) {
  const std::vector<std::string> usual = {"RMC", "VTG", "GGA", "GSA", "GSV", "GSV", "GSV", "GLL"};
  const std::vector<std::string> ggaSecond = {"RMC", "GGA", "VTG", "GSA",
                                              "GSV", "GSV", "GSV", "GLL"};
  const std::vector<std::string> tenHz = {"GGA", "RMC", "GSA", "GSV"};
  const std::vector<std::string> tenLines = {"RMC", "VTG", "GGA", "GSA", "GSV",
                                             "GSV", "GSV", "GLL", "GSV", "GSV"};
  const Row rows[] = {
      {"1 line/s: GGA alone, 4800 bd", 4800, {"GGA"}, 1, 0, 0},
      {"5 lines/s: RMC VTG GSA GGA GSV, 4800 bd",
       4800,
       {"RMC", "VTG", "GSA", "GGA", "GSV"},
       1,
       0,
       0},
      {"8 lines/s: RMC VTG GGA ..., 9600 bd", 9600, usual, 1, 0, 0},
      {"8 lines/s: RMC GGA VTG ..., 9600 bd", 9600, ggaSecond, 1, 0, 0},
      {"8 lines/s: RMC GGA VTG ..., 9600 bd, 0.1 ms a call", 9600, ggaSecond, 1, 0, 100},
      {"8 lines/s: RMC VTG GGA ..., 115200 bd, 64-byte chunks", 115200, usual, 1, 64, 0},
      {"8 lines/s: RMC VTG GGA ..., 115200 bd, chunks, 0.1 ms a call", 115200, usual, 1, 64, 100},
      {"36 lines/s: bundg_zeus_9, 38400 bd", 38400, {}, 1, 0, 0},
      {"36 lines/s: bundg_zeus_9, 38400 bd, 0.1 ms a call", 38400, {}, 1, 0, 100},
      {"40 lines/s: GGA RMC GSA GSV at 10 Hz, 115200 bd, chunks", 115200, tenHz, 10, 64, 0},
      {"40 lines/s: 10 Hz, 115200 bd, chunks, 0.1 ms a call", 115200, tenHz, 10, 64, 100},
      {"100 lines/s: 10 lines at 10 Hz, 115200 bd, chunks", 115200, tenLines, 10, 64, 0},
      {"100 lines/s: 10 Hz, 115200 bd, chunks, 0.1 ms a call", 115200, tenLines, 10, 64, 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    replay::StartLinkAt(row.baud);
    sim::set_serial_call_cost_us(1, row.callCostUs);
    // A full-speed USB adapter hands a chunk over when it is full or after 16 ms.
    sim::set_serial_chunks(1, row.chunkBytes, 16000);
    const Sent sent = SendStream(row);
    const Outcome outcome = RunPasses(sent);

    ASSERT_EQ(outcome.delaysUs.size(), sent.ggaLineFeeds.size());
    const std::uint64_t p95 = Percentile95(outcome.delaysUs);
    const std::uint64_t max = *std::max_element(outcome.delaysUs.begin(), outcome.delaysUs.end());
    std::vector<std::uint64_t> ordered = outcome.delaysUs;
    std::sort(ordered.begin(), ordered.end());
    std::printf(
        "%-60s %5zu GGAs: delay median %5.2f ms, p95 %5.2f ms, max %5.2f ms; pause %3.0f "
        "to %3.0f ms\n",
        row.name, ordered.size(), ordered[ordered.size() / 2] / 1000.0, p95 / 1000.0, max / 1000.0,
        outcome.shortestPauseUs / 1000.0, outcome.longestPauseUs / 1000.0);
    EXPECT_EQ(replay::SettingTexts(), sent.ggaTexts);  // every GGA set the clock, in order
    EXPECT_EQ(sim::set_time_successes(), static_cast<int>(sent.ggaTexts.size()));
    EXPECT_LE(p95, kP95LimitUs);
    EXPECT_LE(max, kMaxLimitUs);
    EXPECT_TRUE(EveryLineReadOnceInOrder(sent.lines));
    EXPECT_EQ(sim::serial_port(1).bytesLost, 0u);
    EXPECT_GE(outcome.shortestPauseUs, kShortestPauseUs);
    EXPECT_LE(outcome.longestPauseUs, kLongestPauseUs);
  }
}

}  // namespace
