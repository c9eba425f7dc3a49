// The pieces of TockwiseCheck: its command line, the line collector and the
// delay of a GGA's line feed after the top of its second.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/check_options.h"
#include "checker/line_collector.h"
#include "checker/run_check.h"
#include "checker/tally.h"
#include "platform/sim/sim.h"

namespace {

struct ArgumentsRow {
  const char* name;
  std::vector<const char*> arguments;
  int exitCode;
  const char* printed;  // the start of what is printed
};

// No ports in the simulation: a run that gets past its arguments ends with 1.
const ArgumentsRow kArguments[] = {
    {"no arguments", {}, 1, "TockwiseCheck " TOCKWISE_VERSION ": the system lists no COM ports"},
    {"--help", {"--help"}, 0, "Usage: TockwiseCheck.exe [--port N] [--baud B] [--seconds S]\n"},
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

struct CollectorRow {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

const CollectorRow kCollector[] = {
    {"CR LF", "$GPGGA,1*00\r\n", {"GPGGA,1*00"}},
    {"LF only", "$GPGGA,1*00\n", {"GPGGA,1*00"}},
    {"CR CR LF", "$GPGGA,1*00\r\r\n", {"GPGGA,1*00"}},
    {"bytes before the $ are skipped", "x\n\r$A*1\r\n", {"A*1"}},
    {"a $ starts afresh", "$GPG\xF3$GPRMC,2\r\n", {"GPRMC,2"}},
    {"two lines", "$A\r\n$B\r\n", {"A", "B"}},
    {"a line feed without $ ends nothing", "\n\n$A\n", {"A"}},
    {"$ and line feed", "$\r\n", {""}},
    {"a line too long", "$" + std::string(kSentenceMax + 1, 'x') + "\r\n$A\r\n", {"A"}},
    {"the longest line",
     "$" + std::string(kSentenceMax, 'x') + "\n",
     {std::string(kSentenceMax, 'x')}},
};

TEST(CheckerLineCollector, Lines) {
  for (const CollectorRow& row : kCollector) {
    SCOPED_TRACE(row.name);
    LineCollector collector;
    std::vector<std::string> lines;
    for (char byte : row.bytes) {
      if (CollectByte(collector, byte)) lines.push_back(collector.line);
    }
    EXPECT_EQ(lines, row.lines);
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

}  // namespace
