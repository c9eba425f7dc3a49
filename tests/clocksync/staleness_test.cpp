// No setting from a stale sentence: simulated receivers from 1 to about 160
// lines a second run for ten simulated minutes through the program's passes
// (the link's work, then the sleep of 100 ms). The age of a setting is the
// time from its line feed's arrival to the setting, which happens as the read
// of that line feed returns.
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
constexpr std::uint64_t kRunUs = 600 * 1000000ull;  // ten minutes
constexpr std::uint64_t kAgeLimitUs = 250000;       // the rule
// The budget, the reads that end it and what the calls cost.
constexpr std::uint64_t kPassLimitUs = 3150000;
const char kFiller[] = "$GPGSV,3,1,11,08,75,303,44,07,66,172,51,11,51,055,36,28,39,325,36*76\r\n";

struct GgaLine {
  std::string text;
  std::uint64_t lineFeed;   // position in the fed stream
  std::uint64_t arrivalUs;  // of its line feed
};

// The receiver's side of COM1: lines go out at the line rate, one after the
// other, never overlapping.
class Receiver {
 public:
  explicit Receiver(std::uint32_t baud) : byteUs_(sim::byte_time_us(baud)) {}

  std::uint64_t Send(const std::string& chunk, std::uint64_t atUs) {
    const std::uint64_t at = std::max(atUs, lineFreeUs_);
    sim::feed_bytes(1, chunk, at, byteUs_);
    std::uint64_t offset = fed_;
    for (const std::string& record : replay::Records(chunk)) {
      if (record.compare(0, 7, "$GPGGA,") == 0) {
        const std::uint64_t lineFeed = offset + record.size() - 1;
        ggas_.push_back({record.substr(1, record.find_first_of("\r\n") - 1), lineFeed,
                         at + (lineFeed - fed_) * byteUs_});
      }
      offset += record.size();
      ++lines_;
    }
    fed_ += chunk.size();
    lineFreeUs_ = at + chunk.size() * byteUs_;
    return lineFreeUs_;
  }

  // A good GGA sentence (fix 1, right checksum), its time counting up in
  // hundredths of a second so that every text differs.
  static std::string Gga(std::uint64_t hundredths) {
    const std::uint64_t s = hundredths / 100;
    char body[96];
    std::snprintf(body, sizeof body,
                  "GPGGA,%02u%02u%02u.%02u,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
                  static_cast<unsigned>(12 + s / 3600 % 12), static_cast<unsigned>(s / 60 % 60),
                  static_cast<unsigned>(s % 60), static_cast<unsigned>(hundredths % 100));
    return "$" + test::WithChecksum(body) + "\r\n";
  }

  const std::vector<GgaLine>& ggas() const { return ggas_; }
  std::size_t lines() const { return lines_; }

 private:
  std::uint64_t byteUs_;
  std::uint64_t fed_ = 0;
  std::uint64_t lineFreeUs_ = 0;
  std::size_t lines_ = 0;
  std::vector<GgaLine> ggas_;
};

enum class Source { kEpochs, kZeus, kFullLoad };

struct Row {
  const char* name;
  Source source;
  std::uint32_t baud;
  std::uint64_t periodMs;  // kEpochs: one GGA and the fillers every period
  int linesAnEpoch;
  std::uint64_t callCostUs;
  double leastShare;           // of the good GGA sentences that set the clock
  bool keepsUp;                // the link never falls behind: one line a pass, all in order
  bool readsInTime;            // the reads keep pace with the line: a setting follows within 3 s
  std::uint32_t holdUpMs = 0;  // every 50 passes the program is held up this long
};

void SendStream(const Row& row, Receiver& receiver) {
  if (row.source == Source::kZeus) {
    const std::vector<std::string> epochs =
        replay::Epochs(replay::ReadCapture("bundg_zeus_9.nmea"));  // every GPGGA in it is good
    for (std::uint64_t k = 0; k * 1000000 < kRunUs; ++k) {
      receiver.Send(epochs[k % epochs.size()], kStartUs + k * 1000000);
    }
    return;
  }
  std::uint64_t at = kStartUs;
  std::uint32_t jitter = 1;
  for (std::uint64_t n = 0; at < kStartUs + kRunUs; ++n) {
    if (row.source == Source::kFullLoad) {
      at = receiver.Send(n % 10 == 0 ? Receiver::Gga(n) : kFiller, at);
      continue;
    }
    // A receiver starts its output a few ms after the epoch, never quite the same.
    jitter = jitter * 1103515245u + 12345u;
    const std::uint64_t epochUs = kStartUs + n * row.periodMs * 1000 + (jitter >> 16) % 8000;
    receiver.Send(Receiver::Gga(n * row.periodMs / 10), epochUs);
    for (int k = 1; k < row.linesAnEpoch; ++k) receiver.Send(kFiller, epochUs);
    at = kStartUs + (n + 1) * row.periodMs * 1000;
  }
}

struct Outcome {
  std::uint64_t maxAgeUs = 0;
  std::uint64_t longestWaitUs = 0;  // from a good GGA's arrival to the next setting
  std::size_t settings = 0;
  std::size_t maxLinesAPass = 0;
  std::uint64_t longestPassUs = 0;  // the link's work in one pass
  bool everyLineReadInOrder = true;
};

Outcome RunPasses(const Row& row, const Receiver& receiver) {
  Outcome outcome;
  const std::vector<sim::LineEndDelivery>& delivered = sim::delivered_line_ends(1);
  int passes = 0;
  while (sim::now_us() < kStartUs + kRunUs + 1000000) {
    const std::size_t before = delivered.size();
    const std::uint64_t startUs = sim::now_us();
    // Passes that open the port also drain it; after the stream the line is silent.
    const bool measured = programState.portHandle != platform::kInvalidHandle &&
                          startUs + 3200000 < kStartUs + kRunUs;
    ServiceReceiverLink();
    if (measured) outcome.longestPassUs = std::max(outcome.longestPassUs, sim::now_us() - startUs);
    platform::sleep_ms(100);
    if (row.holdUpMs != 0 && ++passes % 50 == 0) platform::sleep_ms(row.holdUpMs);
    outcome.maxLinesAPass = std::max(outcome.maxLinesAPass, delivered.size() - before);
  }
  for (std::size_t k = 0; k < delivered.size(); ++k) {
    outcome.everyLineReadInOrder &= k == 0 || delivered[k].index > delivered[k - 1].index;
  }
  outcome.everyLineReadInOrder &= delivered.size() == receiver.lines();
  // Settings in order, matched to the GGA lines in the order they were sent.
  std::vector<std::uint64_t> settingUs;
  std::size_t next = 0;
  for (const std::string& text : replay::SettingTexts()) {
    while (next < receiver.ggas().size() && receiver.ggas()[next].text != text) ++next;
    EXPECT_LT(next, receiver.ggas().size()) << "no line sent " << text;
    if (next == receiver.ggas().size()) break;
    const std::uint64_t lineFeed = receiver.ggas()[next++].lineFeed;
    const auto it = std::lower_bound(
        delivered.begin(), delivered.end(), lineFeed,
        [](const sim::LineEndDelivery& d, std::uint64_t index) { return d.index < index; });
    EXPECT_TRUE(it != delivered.end() && it->index == lineFeed) << text;
    if (it == delivered.end() || it->index != lineFeed) continue;
    outcome.maxAgeUs = std::max(outcome.maxAgeUs, it->deliveredUs - it->arrivedUs);
    settingUs.push_back(it->deliveredUs);
  }
  outcome.settings = settingUs.size();
  const std::uint64_t endUs = sim::now_us();
  for (const GgaLine& gga : receiver.ggas()) {
    const auto setting = std::lower_bound(settingUs.begin(), settingUs.end(), gga.arrivalUs);
    const std::uint64_t until = setting == settingUs.end() ? endUs : *setting;
    outcome.longestWaitUs = std::max(outcome.longestWaitUs, until - gga.arrivalUs);
  }
  return outcome;
}

TEST(Staleness, NoSettingFromAStaleSentenceAtAnyLineRate) {
  const Row rows[] = {
      {"1 line/s, 4800 bd", Source::kEpochs, 4800, 1000, 1, 0, 1.0, true, true},
      {"5 lines/s, 4800 bd (1 Hz)", Source::kEpochs, 4800, 1000, 5, 0, 1.0, true, true},
      {"10 lines/s, 9600 bd (1 Hz)", Source::kEpochs, 9600, 1000, 10, 0, 0.0, false, true},
      {"10 lines/s, 9600 bd (10 Hz)", Source::kEpochs, 9600, 100, 1, 0, 0.0, false, true},
      {"30 lines/s, 38400 bd (10 Hz)", Source::kEpochs, 38400, 100, 3, 0, 0.0, false, true},
      {"36 lines/s, bundg_zeus_9 at 38400 bd", Source::kZeus, 38400, 0, 0, 0, 0.9, false, true},
      {"36 lines/s, bundg_zeus_9, 0.1 ms a call", Source::kZeus, 38400, 0, 0, 100, 0.9, false,
       true},
      // The queue holds 1.5 s of lines after each hold-up.
      {"36 lines/s, bundg_zeus_9, held up 1.5 s at times", Source::kZeus, 38400, 0, 0, 0, 0.0,
       false, true, 1500},
      {"100 lines/s, 115200 bd (10 Hz)", Source::kEpochs, 115200, 100, 10, 0, 0.0, false, true},
      // Reading then takes three quarters of the time.
      {"100 lines/s, 115200 bd, 0.1 ms a call", Source::kEpochs, 115200, 100, 10, 100, 0.0, false,
       true},
      // Reads that cost 0.01 ms let the tick move between the GGA lines of one backlog.
      {"115200 bd at full load, 0.01 ms a call", Source::kFullLoad, 115200, 0, 0, 10, 0.0, false,
       true},
      // Reading a byte costs more than its time on the line: the backlog never clears.
      {"115200 bd at full load, 0.1 ms a call", Source::kFullLoad, 115200, 0, 0, 100, 0.0, false,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    replay::StartLinkAt(row.baud);
    sim::set_serial_call_cost_us(1, row.callCostUs);
    Receiver receiver(row.baud);
    SendStream(row, receiver);
    const Outcome outcome = RunPasses(row, receiver);

    const double share = static_cast<double>(outcome.settings) / receiver.ggas().size();
    std::printf(
        "%-47s max age %5.1f ms, %4zu of %4zu good GGA set the clock (%5.1f %%), "
        "longest wait %4.0f ms, longest pass %4.0f ms, at most %2zu lines a pass, "
        "%7llu bytes lost\n",
        row.name, outcome.maxAgeUs / 1000.0, outcome.settings, receiver.ggas().size(),
        100.0 * share, outcome.longestWaitUs / 1000.0, outcome.longestPassUs / 1000.0,
        outcome.maxLinesAPass, static_cast<unsigned long long>(sim::serial_port(1).bytesLost));
    EXPECT_LE(outcome.maxAgeUs, kAgeLimitUs);
    EXPECT_LE(outcome.longestPassUs, kPassLimitUs);
    EXPECT_GE(share, row.leastShare);
    EXPECT_EQ(static_cast<std::size_t>(sim::set_time_successes()), outcome.settings);
    if (row.readsInTime) {
      EXPECT_LE(outcome.longestWaitUs, 3000000u);
    }
    if (row.keepsUp) {
      EXPECT_EQ(outcome.maxLinesAPass, 1u);
      EXPECT_TRUE(outcome.everyLineReadInOrder);
    }
  }
}

}  // namespace
