// Framing the receiver's byte stream into sentence texts, over a simulated
// COM port, and the rule that keeps stale sentences from being handed on.
#include "clocksync/link/framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clocksync/settings/receiver_settings.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/serial.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_serial.h"
#include "tests/clocksync/test_support.h"

namespace {

using test::WithChecksum;

const std::string kGga =
    WithChecksum("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
const std::string kGga2 =
    WithChecksum("GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
constexpr std::uint32_t kNoFailure = 0xFFFFFFFFu;

struct Feed {
  std::uint64_t atMs;  // after the first call begins
  std::string bytes;
  std::uint64_t byteUs = 1042;  // 9600 bd; 0: all at once
};

// The framing over COM1, handing texts to a list instead of the clock.
class FramingOverPort : public testing::Test {
 protected:
  void SetUp() override { Arrange(0); }

  void Arrange(std::uint32_t tick, bool quietLine = true) {
    sim::reset();
    sim::set_tick_count(tick);
    sim::add_serial_port(1);
    port_ = platform::create_file("COM1", platform::kGenericRead, 0, platform::kOpenExisting, 0);
    ASSERT_NE(port_, platform::kInvalidHandle);
    ASSERT_TRUE(platform::set_comm_timeouts(port_, platform::CommTimeouts{50, 0, 50, 0, 0}));
    handed_.clear();
    handedUs_.clear();
    ResetArrivals(arrivals_);
    if (quietLine) NoteQuietLine(arrivals_, platform::tick_count());  // nothing is queued yet
  }

  void FeedAll(const std::vector<Feed>& feeds) {
    const std::uint64_t start = sim::now_us();
    for (const Feed& f : feeds) sim::feed_bytes(1, f.bytes, start + f.atMs * 1000, f.byteUs);
  }

  bool Frame() {
    const ByteSource source{this, ReadByte, Waiting, Ticks, Collect};
    return FrameSentences(source, arrivals_);
  }

  bool Pause(std::uint32_t ms) {
    const ByteSource source{this, ReadByte, Waiting, Ticks, Collect};
    return FrameDuringPause(source, arrivals_, ms);
  }

  static ByteRead ReadByte(void* self, char& byte) {
    std::uint32_t got = 0;
    if (!platform::read_file(static_cast<FramingOverPort*>(self)->port_, &byte, 1, got)) {
      return ByteRead::kFailed;
    }
    return got == 1 ? ByteRead::kByte : ByteRead::kNone;
  }
  static bool Waiting(void* self, std::uint32_t& count) {
    return platform::comm_input_waiting(static_cast<FramingOverPort*>(self)->port_, count);
  }
  static std::uint32_t Ticks(void*) { return platform::tick_count(); }
  static void Collect(void* self, const char* text) {
    static_cast<FramingOverPort*>(self)->handed_.push_back(text);
    static_cast<FramingOverPort*>(self)->handedUs_.push_back(sim::now_us());
  }

  platform::Handle port_ = platform::kInvalidHandle;
  ArrivalRecord arrivals_{};
  std::vector<std::string> handed_;
  std::vector<std::uint64_t> handedUs_;
};

TEST_F(FramingOverPort, TextsHandedOnFromLinesOfEveryShape) {
  const std::string longLine = "GPGGA," + std::string(1494, '7');
  const std::string line1022 = "GPGGA," + std::string(1016, '7');
  const std::string line1020 = line1022.substr(0, 1020);
  struct Row {
    const char* name;
    std::string bytes;
    int calls;
    std::vector<std::string> handed;
    std::uint32_t baud = 9600;
  } rows[] = {
      // clang-format off
      {"well-formed CR LF", "$" + kGga + "\r\n", 1, {kGga}},
      {"LF only", "$" + kGga + "\n", 1, {kGga}},
      {"CR CR LF", "$" + kGga + "\r\r\n", 1, {kGga}},
      {"junk character before the LF is kept", "$" + kGga + "x\r\n", 1, {kGga + "x"}},
      {"carriage return inside the line is kept", "$GPGGA,1\r2\r\n", 1, {"GPGGA,1\r2"}},
      {"bytes before the $ are skipped", "A,1*3F\r\nzz$" + kGga + "\r\n", 1, {kGga}},
      {"second $ inside a line", "$GPGSV,3,1$" + kGga + "\r\n", 1, {"GPGSV,3,1$" + kGga}},
      {"GNGGA is not handed on", "$GNGGA,123519,4807.038,N,01131.000,E,1*00\r\n", 1, {}},
      {"another sentence holding GPGGA", "$GPTXT,01,GPGGA*11\r\n", 1, {"GPTXT,01,GPGGA*11"}},
      {"$ LF, then a sentence", "$\n$" + kGga + "\r\n", 2, {kGga}},
      {"$ one character LF, then a sentence", "$G\n$" + kGga + "\r\n", 2, {kGga}},
      {"$ two characters LF, then a sentence", "$GP\n$" + kGga + "\r\n", 2, {kGga}},
      {"zero byte inside a line", "$GPGGA,12" + std::string(1, '\0') + "3519*00\r\n", 1,
       {"GPGGA,12"}},
      {"1500 characters: the first 1022 count", "$" + longLine + "\r\n", 1,
       {longLine.substr(0, 1022)}, 115200},
      {"1022 characters and CR LF", "$" + line1022 + "\r\n", 1, {line1022}, 115200},
      {"1023 characters and CR LF", "$" + line1022 + "7\r\n", 1, {line1022}, 115200},
      {"cut past 1023 characters: carriage returns among the first 1022 are kept",
       "$" + line1020 + "\r\r\r\r\n", 1, {line1020 + "\r\r"}, 115200},
      {"one call reads one line", "$" + kGga + "\r\n$" + kGga2 + "\r\n", 1, {kGga}},
      {"the next call reads the next", "$" + kGga + "\r\n$" + kGga2 + "\r\n", 2, {kGga, kGga2}},
      // clang-format on
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Arrange(0);
    FeedAll({{0, row.bytes, sim::byte_time_us(row.baud)}});
    for (int i = 0; i < row.calls; ++i) EXPECT_TRUE(Frame());
    EXPECT_EQ(handed_, row.handed);
  }
}

// GPSTalkers picks the GGA addresses handed on; the test stays a plain
// substring search, so with the default it is the "GPGGA" search of old.
TEST_F(FramingOverPort, SelectedTalkersAreHandedOn) {
  const std::string gp = WithChecksum("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,,M,,M,,");
  const std::string gn = WithChecksum("GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,,M,,M,,");
  const std::string gl = WithChecksum("GLGGA,123519,4807.038,N,01131.000,E,1,08,0.9,,M,,M,,");
  const std::string ga = WithChecksum("GAGGA,123519,4807.038,N,01131.000,E,1,08,0.9,,M,,M,,");
  const std::string gpTxt = WithChecksum("GPTXT,01,01,02,GPGGA");
  const std::string gnTxt = WithChecksum("GPTXT,01,01,02,GNGGA");
  const std::string spliced = "GPGGA,030130$" + WithChecksum("GPGLL,4916.45,N,12311.12,W");
  const std::string gnRmc = WithChecksum("GNRMC,123519,A,4807.038,N,01131.000,E,,,050324,,");
  const std::string all = "$" + gp + "\r\n$" + gn + "\r\n$" + gl + "\r\n$" + ga + "\r\n$" + gpTxt +
                          "\r\n$" + gnTxt + "\r\n$" + spliced + "\r\n$" + gnRmc + "\r\n";
  struct Row {
    const char* name;
    const char* talkers;
    std::vector<std::string> handed;
  } rows[] = {
      {"default: GPGGA anywhere in a line, nothing else", "GP", {gp, gpTxt, spliced}},
      {"GN only", "GN", {gn, gnTxt}},
      {"GP and GN", "GP,GN", {gp, gn, gpTxt, gnTxt, spliced}},
      {"GP, GN and GL", "GP,GN,GL", {gp, gn, gl, gpTxt, gnTxt, spliced}},
      {"GA, given in lower case", "ga", {ga}},
      {"a talker that never comes", "BD", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Arrange(0);
    ASSERT_TRUE(ParseTalkers(row.talkers, receiverSettings));
    FeedAll({{0, all, 0}});  // all queued at once: one call reads them all
    EXPECT_TRUE(Frame());
    EXPECT_EQ(handed_, row.handed);
  }
}

TEST_F(FramingOverPort, BudgetOfOneCall) {
  const std::string noise(2000, 'A');
  struct Row {
    const char* name;
    std::uint32_t startTick;
    std::vector<Feed> feeds;
    std::uint32_t failAfter;
    bool result;
    std::uint64_t lowestMs, highestMs;  // duration of the first call
    std::vector<std::string> handed;    // over two calls
  } rows[] = {
      // clang-format off
      // 61 empty reads of 50 ms run the budget out.
      {"silent receiver", 0, {}, kNoFailure, true, 3050, 3050, {}},
      {"noise without line feeds", 0, {{0, noise}, {2100, noise}}, kNoFailure, true, 3000, 3010,
       {}},
      {"a line without its line feed", 0, {{0, "$" + noise}, {2100, noise}}, kNoFailure, true,
       3000, 3010, {}},
      // The whole line arrives at once, so every budget test sees the same elapsed time.
      {"elapsed exactly 3000 ms goes on", 0, {{3000, "x$" + kGga + "\r\n", 0}}, kNoFailure, true,
       3000, 3000, {kGga}},
      // Hunting, the budget ends with the read that spent it: no read takes the $ after it.
      {"3001 ms: the call ends before the $ and the next reads the sentence", 0,
       {{3001, "x$" + kGga + "\r\n", 0}, {3500, "$" + kGga2 + "\r\n"}}, kNoFailure, true, 3001,
       3001, {kGga}},
      {"budget out while hunting, no byte in the last read", 0, {{3200, "$" + kGga2 + "\r\n"}},
       kNoFailure, true, 3050, 3050, {kGga2}},
      {"counter wraps inside the call", 0xFFFFFFFFu - 1499, {{2000, "$" + kGga + "\r\n"}},
       kNoFailure, true, 2000, 2080, {kGga}},
      {"silent across a wrap", 0xFFFFFFFFu - 1499, {}, kNoFailure, true, 3050, 3050, {}},
      {"read fails in the middle of a line", 0, {{10, "$" + kGga + "\r\n"}}, 20, false, 10, 60,
       {}},
      // clang-format on
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Arrange(row.startTick);
    FeedAll(row.feeds);
    if (row.failAfter != kNoFailure) sim::fail_read_after(1, row.failAfter);
    const std::uint64_t start = sim::now_us();
    EXPECT_EQ(Frame(), row.result);
    const std::uint64_t tookMs = (sim::now_us() - start) / 1000;
    EXPECT_GE(tookMs, row.lowestMs);
    EXPECT_LE(tookMs, row.highestMs);
    if (row.result) Frame();
    EXPECT_EQ(handed_, row.handed);
  }
}

std::string ShortGga(int k) {
  return "$" + WithChecksum("GPGGA," + std::to_string(k)) + "\r\n";
}

std::vector<std::string> ShortGgaTexts(int from, int to) {
  std::vector<std::string> texts;
  for (int k = from; k <= to; ++k) texts.push_back(WithChecksum("GPGGA," + std::to_string(k)));
  return texts;
}

TEST_F(FramingOverPort, OnlyFreshLinesAreHandedOn) {
  std::string backlog;
  for (int k = 1; k <= 12; ++k) backlog += ShortGga(k);
  std::string sevenLines;
  for (int k = 2; k <= 8; ++k) sevenLines += ShortGga(k);
  std::string chatter;
  for (int k = 0; k < 20; ++k) chatter += "$GPGSV,3,1,11*00\r\n";
  struct Row {
    const char* name;
    bool quietLine;  // the port was drained: nothing was queued at the start
    bool countUnknown;
    std::uint64_t callCostUs;
    std::vector<Feed> feeds;
    std::uint64_t firstCallMs;
    int calls;
    std::vector<std::string> handed;
  } rows[] = {
      // clang-format off
      {"queued, read 200 ms after the queue was seen empty", true, false, 0,
       {{0, ShortGga(1), 0}}, 200, 1, ShortGgaTexts(1, 1)},
      {"queued, read 201 ms after", true, false, 0, {{0, ShortGga(1), 0}}, 201, 1, {}},
      {"queued with nothing known of its arrival", false, false, 0,
       {{0, ShortGga(1), 0}, {500, ShortGga(2)}}, 10, 2, ShortGgaTexts(2, 2)},
      {"queue count unknown: empty reads vouch for what follows", false, true, 0,
       {{100, "$" + kGga + "\r\n"}}, 0, 1, {kGga}},
      {"queue count unknown: a queued line is not vouched for", false, true, 0,
       {{0, ShortGga(1), 0}, {500, ShortGga(2)}}, 10, 2, ShortGgaTexts(2, 2)},
      {"lines queued on entry are read in one call", true, false, 0,
       {{0, ShortGga(1) + ShortGga(2) + ShortGga(3), 0}}, 50, 1, ShortGgaTexts(1, 3)},
      {"queue count unknown: one line a call", true, true, 0,
       {{0, ShortGga(1) + ShortGga(2) + ShortGga(3), 0}}, 50, 1, ShortGgaTexts(1, 1)},
      {"a line still arriving on entry waits for the next call", true, false, 0,
       {{0, ShortGga(1), 0}, {60, ShortGga(2)}}, 50, 1, ShortGgaTexts(1, 1)},
      // Reads of 1 ms: the second line starts arriving while the first is read.
      {"after a stale line the call reads on while more is queued", false, false, 1000,
       {{0, ShortGga(1), 0}, {15, ShortGga(2)}}, 10, 1, ShortGgaTexts(2, 2)},
      // After the first line 91 bytes are queued: more than any sentence needs.
      {"a whole sentence queued behind a fresh line is read at once", true, false, 1000,
       {{0, ShortGga(1), 0}, {53, sevenLines, 87}}, 50, 1, ShortGgaTexts(1, 2)},
      {"a backlog longer than the probe slots", true, false, 300,
       {{0, backlog, 0}, {0, chatter}}, 20, 1, ShortGgaTexts(1, 12)},
      // clang-format on
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Arrange(1000, row.quietLine);
    sim::set_serial_fault(1, sim::SerialFault::kInputWaiting, row.countUnknown);
    sim::set_serial_call_cost_us(1, row.callCostUs);
    FeedAll(row.feeds);
    sim::advance_ms(row.firstCallMs);
    for (int i = 0; i < row.calls; ++i) EXPECT_TRUE(Frame());
    EXPECT_EQ(handed_, row.handed);
  }
}

// Between passes the main loop reads on instead of sleeping: a line that
// ends in the pause is handed on as its line feed arrives, and one still
// arriving when the pause ends is finished by the next call.
TEST_F(FramingOverPort, ThePauseReadsOn) {
  // From the "$" to the line feed at 9600 bd; after a line the pause's next
  // read waits its 50 ms when nothing follows.
  const std::uint64_t ggaUs = (kGga.size() + 2) * 1042;
  struct Row {
    const char* name;
    std::vector<Feed> feeds;
    const char* calls;  // P: a pause of 100 ms, F: a read within the budget
    std::uint32_t failAfter;
    bool lastResult;
    std::vector<std::string> handed;
    std::uint64_t firstHandedUs;  // 0: nothing handed on
    std::uint64_t tookUs;         // all the calls; 0: not looked at
  } rows[] = {
      // clang-format off
      {"a silent line: the pause lasts 100 ms", {}, "P", kNoFailure, true, {}, 0, 100000},
      {"a line feed in the pause is acted on at once", {{10, "$" + kGga + "\r\n"}}, "P",
       kNoFailure, true, {kGga}, 10000 + ggaUs, 10000 + ggaUs + 50000},
      {"two lines in one pause", {{0, ShortGga(1), 0}, {40, ShortGga(2), 0}}, "P", kNoFailure,
       true, ShortGgaTexts(1, 2), 0, 140000},
      {"a line still arriving at the end is finished by the next read",
       {{60, "$" + kGga + "\r\n"}}, "PF", kNoFailure, true, {kGga}, 60000 + ggaUs,
       60000 + ggaUs},
      {"and by the next pause", {{60, "$" + kGga + "\r\n"}}, "PP", kNoFailure, true, {kGga},
       60000 + ggaUs, 0},
      {"a $ as the pause ends: the pause ends with it", {{100, "$", 0}, {300, kGga + "\r\n"}},
       "P", kNoFailure, true, {}, 0, 100000},
      {"and the line it began is finished by the next read",
       {{100, "$", 0}, {300, kGga + "\r\n"}}, "PF", kNoFailure, true, {kGga},
       300000 + ggaUs - 1042, 300000 + ggaUs - 1042},
      {"bytes before the $ are skipped as ever", {{50, "A,1*3F\r\nzz"}, {150, "$" + kGga + "\r\n"}},
       "PF", kNoFailure, true, {kGga}, 150000 + ggaUs, 150000 + ggaUs},
      {"a read failing in the pause", {{10, "$" + kGga + "\r\n"}}, "P", 20, false, {}, 0, 0},
      // clang-format on
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Arrange(0);
    FeedAll(row.feeds);
    if (row.failAfter != kNoFailure) sim::fail_read_after(1, row.failAfter);
    const std::uint64_t start = sim::now_us();
    bool result = true;
    for (const char* call = row.calls; *call != '\0'; ++call) {
      result = *call == 'P' ? Pause(100) : Frame();
    }
    EXPECT_EQ(result, row.lastResult);
    EXPECT_EQ(handed_, row.handed);
    if (row.firstHandedUs != 0 && !handedUs_.empty()) {
      EXPECT_EQ(handedUs_.front() - start, row.firstHandedUs);
    }
    if (row.lastResult && row.tookUs != 0) {
      EXPECT_EQ(sim::now_us() - start, row.tookUs);
    }
  }
}

}  // namespace
