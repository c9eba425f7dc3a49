// The pieces of TockwiseCheck: its command line, the delay of a GGA's line
// feed after the top of its second and the statistics over those delays. Its
// lines are Tockwise's (nmea_line_test).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/console/check_options.h"
#include "checker/run_check.h"
#include "checker/search/delay_stats.h"
#include "checker/search/spread_verdict.h"
#include "checker/search/tally.h"
#include "platform/sim/sim.h"

namespace {

struct ArgumentsRow {
  const char* name;
  std::vector<const char*> arguments;
  int exitCode;
  const char* printed;  // the start of what is printed
};

const std::string kLongPath = "C:\\" + std::string(509, 'x');  // 512 characters: one too many
const std::string kLongHost(254, 'h');                         // a DNS name has at most 253

// No ports in the simulation: a run that gets past its arguments ends with 1.
const ArgumentsRow kArguments[] = {
    {"no arguments", {}, 1, "TockwiseCheck " TOCKWISE_VERSION ": the system lists no COM ports"},
    {"--help",
     {"--help"},
     0,
     "Usage: TockwiseCheck.exe [--port N] [--baud B] [--seconds S] [--ini PATH]\n"},
    {"-h after others", {"--port", "3", "-h"}, 0, "Usage:"},
    {"/?", {"/?"}, 0, "Usage:"},
    {"all three",
     {"--port", "3", "--baud", "4800", "--seconds", "1"},
     1,
     "TockwiseCheck " TOCKWISE_VERSION ": looking for a GPS receiver on COM3."},
    {"port 255",
     {"--port", "255"},
     1,
     "TockwiseCheck " TOCKWISE_VERSION ": looking for a GPS receiver on COM255."},
    {"unknown", {"--frob"}, 2, "TockwiseCheck: unknown argument \"--frob\"; see"},
    {"a bare port", {"3"}, 2, "TockwiseCheck: unknown argument \"3\""},
    {"nothing after --port", {"--port"}, 2, "TockwiseCheck: a number must follow \"--port\""},
    {"port 0", {"--port", "0"}, 2, "TockwiseCheck: no COM port number (1 to 255): \"0\""},
    {"port 256", {"--port", "256"}, 2, "TockwiseCheck: no COM port number"},
    {"port with a letter", {"--port", "3x"}, 2, "TockwiseCheck: no COM port number"},
    {"negative baud", {"--baud", "-9600"}, 2, "TockwiseCheck: no line speed: \"-9600\""},
    {"baud too high", {"--baud", "4000001"}, 2, "TockwiseCheck: no line speed"},
    {"seconds 0", {"--seconds", "0"}, 2, "TockwiseCheck: no number of seconds (1 to 3600)"},
    {"seconds 3601", {"--seconds", "3601"}, 2, "TockwiseCheck: no number of seconds"},
    {"nothing after --report",
     {"--report"},
     2,
     "TockwiseCheck: a file name must follow \"--report\"; see"},
    {"--report of a missing file",
     {"--report", "x.csv"},
     1,
     "TockwiseCheck: cannot read the statistics file \"x.csv\"\n"},
    {"--ini and --write",
     {"--ini", "D:\\Tockwise.ini", "--write"},
     1,
     "TockwiseCheck " TOCKWISE_VERSION ": the system lists no COM ports"},
    {"nothing after --ini", {"--write", "--ini"}, 2, "TockwiseCheck: a path must follow \"--ini\""},
    {"an empty --ini path",
     {"--ini", ""},
     2,
     "TockwiseCheck: no path of 1 to 511 characters: \"\""},
    {"an --ini path too long",
     {"--ini", kLongPath.c_str()},
     2,
     "TockwiseCheck: no path of 1 to 511"},
    {"--write with a value", {"--write", "yes"}, 2, "TockwiseCheck: unknown argument \"yes\""},
    {"--offline with --write",
     {"--offline", "--write"},
     1,
     "TockwiseCheck " TOCKWISE_VERSION ": the system lists no COM ports"},
    {"--offline with a value", {"--offline", "yes"}, 2, "TockwiseCheck: unknown argument \"yes\""},
    {"nothing after --out",
     {"--report", "x.csv", "--out"},
     2,
     "TockwiseCheck: a path must follow \"--out\""},
    {"an --out path too long",
     {"--report", "x.csv", "--out", kLongPath.c_str()},
     2,
     "TockwiseCheck: no path of 1 to 511"},
    {"--out without --report",
     {"--out", "D:\\page.html"},
     2,
     "TockwiseCheck: --out names the page of --report, which is not given: \"D:\\page.html\""},
    {"--status with --write",
     {"--status", "--write"},
     2,
     "TockwiseCheck: --status reads only; it goes with --ini alone, not with \"--write\""},
    {"--status with --report",
     {"--report", "x.csv", "--status"},
     2,
     "TockwiseCheck: --status reads only; it goes with --ini alone, not with \"--report\""},
    {"--status with nothing running",
     {"--status", "--ini", "D:\\Tockwise\\Tockwise.ini"},
     4,
     "TockwiseCheck " TOCKWISE_VERSION ": Tockwise's status at "},
    {"--status with --ntp",
     {"--status", "--ntp", "gps-pc"},
     2,
     "TockwiseCheck: --status reads only; it goes with --ini alone, not with \"--ntp\""},
    // No NTP server in the simulation: a run that asks one ends with 5.
    {"--ntp alone asks the server only",
     {"--ntp", "gps-pc"},
     5,
     "TockwiseCheck " TOCKWISE_VERSION ": asking the NTP server gps-pc at port 123 for the\n"},
    {"--ntp with a port",
     {"--ntp", "127.0.0.1:1123"},
     5,
     "TockwiseCheck " TOCKWISE_VERSION ": asking the NTP server 127.0.0.1 "
     "at port 1123 "},
    {"--ntp, an IPv6 address in brackets with a port",
     {"--ntp", "[fe80::1]:5123"},
     5,
     "TockwiseCheck " TOCKWISE_VERSION ": asking the NTP server fe80::1 at port 5123 "},
    {"--ntp, an IPv6 address alone",
     {"--ntp", "fe80::1"},
     5,
     "TockwiseCheck " TOCKWISE_VERSION ": asking the NTP server fe80::1 at port 123 "},
    {"--ntp, an IPv6 address in brackets",
     {"--ntp", "[::1]"},
     5,
     "TockwiseCheck " TOCKWISE_VERSION ": asking the NTP server ::1 at "
     "port 123 "},
    // Asked first, the server is not found: nothing is measured.
    {"--ntp with a receiver option measures the receiver",
     {"--ntp", "gps-pc", "--port", "3"},
     5,
     "TockwiseCheck " TOCKWISE_VERSION ": looking for a GPS receiver on COM3."},
    {"nothing after --ntp", {"--ntp"}, 2, "TockwiseCheck: a server must follow \"--ntp\""},
    {"--ntp, no host", {"--ntp", ":123"}, 2, "TockwiseCheck: no NTP server (HOST, HOST:PORT or"},
    {"--ntp, an empty one", {"--ntp", ""}, 2, "TockwiseCheck: no NTP server"},
    {"--ntp, no port after the colon", {"--ntp", "gps-pc:"}, 2, "TockwiseCheck: no NTP server"},
    {"--ntp, port 0", {"--ntp", "gps-pc:0"}, 2, "TockwiseCheck: no NTP server"},
    {"--ntp, port 65536", {"--ntp", "gps-pc:65536"}, 2, "TockwiseCheck: no NTP server"},
    {"--ntp, an open bracket", {"--ntp", "[::1"}, 2, "TockwiseCheck: no NTP server"},
    {"--ntp, text after the bracket", {"--ntp", "[::1]x"}, 2, "TockwiseCheck: no NTP server"},
    {"--ntp, a name too long", {"--ntp", kLongHost.c_str()}, 2, "TockwiseCheck: no NTP server"},
    {"--ntp with --offline",
     {"--offline", "--ntp", "gps-pc"},
     2,
     "TockwiseCheck: --offline (no other time source) does not go with --ntp: \"gps-pc\""},
    {"--ntp with --report",
     {"--report", "x.csv", "--ntp", "gps-pc"},
     2,
     "TockwiseCheck: --ntp does not go with --report: \"gps-pc\""},
};

TEST(CheckerArguments, ExitCodeAndFirstLine) {
  for (const ArgumentsRow& row : kArguments) {
    SCOPED_TRACE(row.name);
    sim::reset();
    std::vector<char*> argv{const_cast<char*>("TockwiseCheck.exe")};
    for (const char* argument : row.arguments) argv.push_back(const_cast<char*>(argument));
    EXPECT_EQ(RunCheck(static_cast<int>(argv.size()), argv.data()), row.exitCode);
    EXPECT_EQ(sim::stdout_text().rfind(row.printed, 0), 0u) << sim::stdout_text();
  }
}

struct DelayRow {
  const char* name;
  const char* timeField;
  int hour, minute, second, millisecond;  // the PC clock at the line feed
  bool valid;
  std::int32_t ms;
  bool fraction;
};

const DelayRow kDelays[] = {
    {"plain", "123519", 12, 35, 19, 450, true, 450, false},
    {"a zero fraction", "123519.00", 12, 35, 19, 450, true, 450, false},
    {"a fraction: after the sentence's own time", "123519.40", 12, 35, 19, 900, true, 500, true},
    {"a fraction of one digit", "123519.4", 12, 35, 19, 900, true, 500, true},
    {"a fraction of three digits", "123519.809", 12, 35, 20, 100, true, 291, true},
    {"digits below a millisecond", "123519.8095", 12, 35, 20, 100, true, 291, true},
    {"a second late", "123519", 12, 35, 20, 300, true, 1300, false},
    {"the PC clock behind", "123519", 12, 35, 18, 900, true, -100, false},
    {"across midnight, late", "235959", 0, 0, 0, 300, true, 1300, false},
    {"across midnight, early", "000000", 23, 59, 59, 900, true, -100, false},
    {"twelve hours apart", "000000", 12, 0, 0, 0, true, 43200000, false},
    {"short", "12351", 12, 35, 19, 0, false, 0, false},
    {"a letter", "1235x9", 12, 35, 19, 0, false, 0, false},
    {"hour 24", "240000", 0, 0, 0, 0, false, 0, false},
    {"second 60", "235960", 0, 0, 0, 0, false, 0, false},
    {"something after", "123519 ", 12, 35, 19, 0, false, 0, false},
    {"empty", "", 12, 35, 19, 0, false, 0, false},
};

TEST(CheckerGgaDelay, LineFeedAfterTheTopOfTheSecond) {
  for (const DelayRow& row : kDelays) {
    SCOPED_TRACE(row.name);
    platform::SystemTime arrival{2024, 3, 2, 5, 0, 0, 0, 0};
    arrival.wHour = static_cast<std::uint16_t>(row.hour);
    arrival.wMinute = static_cast<std::uint16_t>(row.minute);
    arrival.wSecond = static_cast<std::uint16_t>(row.second);
    arrival.wMilliseconds = static_cast<std::uint16_t>(row.millisecond);
    std::int32_t ms = -1;
    bool fraction = false;
    ASSERT_EQ(GgaDelayMs(row.timeField, arrival, ms, fraction), row.valid);
    if (!row.valid) continue;
    EXPECT_EQ(ms, row.ms);
    EXPECT_EQ(fraction, row.fraction);
  }
}

struct Sample {
  int talkerIndex;
  std::int32_t ms;
};

struct StatsRow {
  const char* name;
  std::vector<Sample> delays;  // talker row and delay, in arrival order
  unsigned talkerMask;
  DelayStats expected;
};

// Small tables, unsorted, so that a median, minimum or maximum taken from the
// wrong place or over part of the samples shows.
const StatsRow kStats[] = {
    {"none", {}, ~0u, {0, 0, 0, 0}},
    {"one", {{0, 450}}, ~0u, {1, 450, 450, 450}},
    {"two: the mean of both", {{0, 301}, {0, 100}}, ~0u, {2, 200, 100, 301}},
    {"odd count: the middle one", {{0, 900}, {0, 100}, {0, 300}}, ~0u, {3, 300, 100, 900}},
    {"even count: the mean of the middle two",
     {{0, 400}, {0, 100}, {0, 700}, {0, 200}},
     ~0u,
     {4, 300, 100, 700}},
    {"extremes first and last as they came",
     {{0, -50}, {0, 20}, {0, 10}, {0, 990}},
     ~0u,
     {4, 15, -50, 990}},
    {"negative even count", {{0, -101}, {0, -300}}, ~0u, {2, -200, -300, -101}},
    {"one talker of two",
     {{0, 500}, {1, 100}, {0, 700}, {1, 900}, {0, 600}},
     1u << 1,
     {2, 500, 100, 900}},
    {"a talker that sent nothing", {{0, 500}}, 1u << 1, {0, 0, 0, 0}},
};

Tally statsTally;  // large: not on the stack

TEST(CheckerDelayStats, MedianMinimumAndMaximumOverEverySample) {
  for (const StatsRow& row : kStats) {
    SCOPED_TRACE(row.name);
    ResetTally(statsTally);
    for (const Sample& sample : row.delays) {
      statsTally.delays[statsTally.delayCount++] = GgaDelay{sample.talkerIndex, sample.ms, -1};
    }
    const DelayStats stats = StatsOf(statsTally, row.talkerMask);
    EXPECT_EQ(stats.count, row.expected.count);
    EXPECT_EQ(stats.median, row.expected.median);
    EXPECT_EQ(stats.min, row.expected.min);
    EXPECT_EQ(stats.max, row.expected.max);
  }
}

// The talker whose GGA comes first: Tockwise sets from the first GGA it
// accepts, so the figure is that talker's, not the median over all.
const StatsRow kEarliest[] = {
    {"one talker", {{0, 500}, {0, 520}}, ~0u, {2, 510, 500, 520}},
    {"GP before GL", {{0, 450}, {1, 610}, {0, 452}, {1, 612}, {0, 454}}, ~0u, {3, 452, 450, 454}},
    {"GL before GP, listed second",
     {{0, 610}, {1, 450}, {0, 612}, {1, 452}},
     ~0u,
     {2, 451, 450, 452}},
    {"a talker seen seldom does not count",
     {{0, 450}, {1, 100}, {0, 452}, {0, 454}, {0, 456}},
     ~0u,
     {4, 453, 450, 456}},
    {"only the talkers asked for", {{0, 450}, {1, 610}, {1, 612}}, 1u << 1, {2, 611, 610, 612}},
    {"none", {}, ~0u, {0, 0, 0, 0}},
};

TEST(CheckerDelayStats, TheEarliestTalkersDelay) {
  for (const StatsRow& row : kEarliest) {
    SCOPED_TRACE(row.name);
    ResetTally(statsTally);
    statsTally.ggaTalkerCount = 2;
    for (const Sample& sample : row.delays) {
      statsTally.delays[statsTally.delayCount++] = GgaDelay{sample.talkerIndex, sample.ms, -1};
    }
    const DelayStats stats = EarliestTalkerStatsOf(statsTally, row.talkerMask);
    EXPECT_EQ(stats.count, row.expected.count);
    EXPECT_EQ(stats.median, row.expected.median);
    EXPECT_EQ(stats.min, row.expected.min);
    EXPECT_EQ(stats.max, row.expected.max);
  }
}

struct SpreadRow {
  const char* name;
  std::int32_t min, max;  // of the delays by the PC clock
  bool precise;           // the clock read to 100 ns (Windows 8 and later)
  const char* said;       // what is printed; "" nothing
};

const SpreadRow kSpreads[] = {
    {"a plain serial port: a few ms", 450, 455, true, ""},
    {"just below what an adapter makes", 450, 461, true, ""},
    {"12 ms: a latency timer's", 450, 462, true, "The delay varies by 12 ms, as a USB-serial"},
    {"40 ms: still one", 450, 490, true, "The delay varies by 40 ms, as a USB-serial"},
    {"41 ms: more than an adapter makes", 450, 491, true, ""},
    {"16 ms read with the clock's tick: the tick's own", 450, 466, false, ""},
    {"200 ms", 400, 600, true, ""},
    {"201 ms: a setting may be off by that much", 400, 601, true,
     "The delay varies by 201 ms: a setting may be off by that much.\n"},
    {"201 ms read with the tick too", 400, 601, false, "The delay varies by 201 ms: a setting"},
};

TEST(CheckerSpreadVerdict, LatencyTimerNearSixteenMsWideSpreadAbove200) {
  for (const SpreadRow& row : kSpreads) {
    SCOPED_TRACE(row.name);
    sim::reset();
    sim::set_pc_clock({0, 0, 86400, 15625, row.precise});
    PrintSpreadVerdict(DelayStats{10, (row.min + row.max) / 2, row.min, row.max});
    const std::string& printed = sim::stdout_text();
    if (row.said[0] == '\0') {
      EXPECT_EQ(printed, "");
    } else {
      EXPECT_EQ(printed.rfind(row.said, 0), 0u) << printed;
    }
  }
}

}  // namespace
