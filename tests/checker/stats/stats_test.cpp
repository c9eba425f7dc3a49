// TockwiseCheck --report: the statistics file read (rows, malformed rows, a
// cut last row), the drift, gaps and intervals over generated tables, and the
// printed summary and the page written beside the file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "checker/run_check.h"
#include "checker/stats/report_page.h"
#include "checker/stats/stats_summary.h"
#include "checker/stats/stats_table.h"
#include "platform/sim/sim.h"
#include "tests/checker/stats/stats_generator.h"

namespace {

using test::Clock;
using test::Generate;
using test::kStartMs;

StatsTable table;
StatsSummary summary;

void Summarize(const std::string& csv) {
  ResetStatsTable(table);
  StatsFileReader reader;
  StartStatsFile(reader);
  AddStatsBytes(table, reader, csv.data(), static_cast<std::uint32_t>(csv.size()));
  EndStatsFile(table, reader);
  SummarizeStats(table, summary);
}

struct DriftRow {
  const char* name;
  Clock clock;
  int pairsLeftOut;
  int gaps;
  std::int64_t longestGapMs;
  int tenMs;  // within 10 ms: 1 reachable, -1 not, 0 either (the jitter is at the edge)
};

// clang-format off
const DriftRow kDriftRows[] = {
    {"a day of hourly settings, 30 ppm", {30, 5, 3600, 25, 0, 0, -1, 0}, 0, 0, 0, 0},
    {"a day of one a second, 30 ppm", {30, 5, 1, 86401, 0, 0, -1, 0}, 0, 0, 0, 0},
    {"a clock losing 20 ppm, every ten minutes", {-20, 1, 600, 145, 0, 0, -1, 0}, 0, 0, 0, 1},
    {"settings scattering by 20 ms", {30, 20, 3600, 25, 0, 0, -1, 0}, 0, 0, 0, -1},
    {"hourly, Tockwise stopped for six hours", {30, 5, 3600, 25, 8, 6, -1, 0}, 0, 1, 7 * 3600000,
     0},
    {"hourly, the clock stepped by hand 5 s ahead in the middle", {30, 5, 3600, 25, 0, 0, 12, 5000},
     1, 0, 0, 0},
    {"one a second, stepped by hand 2 s behind, and stopped an hour",
     {30, 5, 1, 86401, 50000, 3600, 20000, -2000}, 1, 1, 3601000, 0},
};
// clang-format on

TEST(CheckerStats, DriftGapsAndIntervalsOfGeneratedTables) {
  for (const DriftRow& row : kDriftRows) {
    SCOPED_TRACE(row.name);
    Summarize(Generate(row.clock));
    ASSERT_TRUE(summary.driftKnown);
    EXPECT_NEAR(summary.driftPpm, row.clock.driftPpm, 1.0);
    EXPECT_LT(summary.driftUncertaintyPpm, 1.0);
    EXPECT_EQ(summary.pairsLeftOut, row.pairsLeftOut);
    EXPECT_EQ(summary.gapCount, row.gaps);
    if (row.gaps > 0) {
      EXPECT_NEAR(summary.longestGaps[0].lengthMs, row.longestGapMs, 100);
    }
    // Each interval keeps the clock within its limit at the true drift, and
    // is not needlessly short.
    for (int i = 0; i < kLimitCount; ++i) {
      SCOPED_TRACE(kLimitsMs[i]);
      if (summary.reach[i] != IntervalReach::kInterval) continue;
      const double driftMs =
          std::fabs(row.clock.driftPpm) * 1e-6 * summary.intervalMin[i] * 60000.0;
      EXPECT_LE(driftMs + 1.5 * row.clock.jitterMs, kLimitsMs[i]);
      EXPECT_GE(driftMs, 0.7 * (kLimitsMs[i] - 4 * row.clock.jitterMs));
    }
    // Twice the jitter of a setting must fit within the limit.
    if (row.tenMs != 0) {
      EXPECT_EQ(summary.reach[0] != IntervalReach::kTooScattered, row.tenMs > 0);
    }
    EXPECT_EQ(summary.reach[2], IntervalReach::kInterval);
  }
}

struct RowForm {
  const char* name;
  const char* line;
  bool valid;
};

const RowForm kRowForms[] = {
    {"a row", "2026-12-12T22:35:20.123Z,-37,1,1123,GP,1,08,0.9,60", true},
    {"empty satellites and HDOP", "2026-12-12T22:35:20.123Z,0,1,1123,GN,2,,,0", true},
    {"a plus sign", "2026-12-12T22:35:20.123Z,+5,1,1123,GN,2,,,0", true},
    {"a sign alone", "2026-12-12T22:35:20.123Z,-,1,1123,GN,2,,,0", false},
    {"a large correction", "2026-12-12T22:35:20.123Z,-86400000,1,5,GN,2,,,0", true},
    {"a field missing", "2026-12-12T22:35:20.123Z,-37,1,1123,GP,1,08,0.9", false},
    {"a field too many", "2026-12-12T22:35:20.123Z,-37,1,1123,GP,1,08,0.9,60,1", false},
    {"a steered minute: the rate", "2026-12-12T22:35:20.123Z,-1,0,1000,GP,1,08,0.9,60,-12.8", true},
    {"a steered minute's rate unsigned", "2026-12-12T22:35:20.123Z,-1,0,1000,GP,1,08,0.9,60,12.8",
     false},
    {"a steered minute's rate in ms", "2026-12-12T22:35:20.123Z,-1,0,1000,GP,1,08,0.9,60,+1.2ms",
     false},
    {"two fields too many", "2026-12-12T22:35:20.123Z,-1,0,1000,GP,1,08,0.9,60,+12.8,1", false},
    {"no Z", "2026-12-12T22:35:20.123,-37,1,1123,GP,1,08,0.9,60", false},
    {"no milliseconds", "2026-12-12T22:35:20Z,-37,1,1123,GP,1,08,0.9,60", false},
    {"day 31 of November", "2026-11-31T22:35:20.123Z,-37,1,1123,GP,1,08,0.9,60", false},
    {"hour 24", "2026-12-12T24:00:00.000Z,-37,1,1123,GP,1,08,0.9,60", false},
    {"a letter in the correction", "2026-12-12T22:35:20.123Z,-3x,1,1123,GP,1,08,0.9,60", false},
    {"a negative interval", "2026-12-12T22:35:20.123Z,-37,1,1123,GP,1,08,0.9,-1", false},
    {"no talker", "2026-12-12T22:35:20.123Z,-37,1,1123,,1,08,0.9,60", false},
    {"empty", "", false},
};

TEST(CheckerStats, RowForms) {
  for (const RowForm& row : kRowForms) {
    SCOPED_TRACE(row.name);
    StatsRow parsed{};
    EXPECT_EQ(ParseStatsRow(row.line, parsed), row.valid);
  }
  StatsRow parsed{};
  ASSERT_TRUE(ParseStatsRow(kRowForms[0].line, parsed));
  EXPECT_EQ(parsed.utcMs, kStartMs + ((22 * 60 + 35) * 60 + 20) * 1000 + 123);
  EXPECT_EQ(parsed.correctionMs, -37);
  EXPECT_EQ(parsed.delayMs, 1);
  EXPECT_EQ(parsed.intervalMin, 60);
}

const char* const kFolder = "C:\\Tockwise";
const std::string kCsv = std::string(kFolder) + "\\Tockwise-stats.csv";
const std::string kOldCsv = std::string(kFolder) + "\\Tockwise-stats.old.csv";
const std::string kPage = std::string(kFolder) + "\\Tockwise-stats.html";

int Report(const std::string& path) {
  std::vector<char*> argv{const_cast<char*>("TockwiseCheck.exe"), const_cast<char*>("--report"),
                          const_cast<char*>(path.c_str())};
  return RunCheck(static_cast<int>(argv.size()), argv.data());
}

// The summary printed is the page's, line for line; the page is bounded and
// shows the four plots.
TEST(CheckerStats, SummaryPrintedAndPageBesideTheFile) {
  sim::reset();
  sim::make_directory(kFolder);
  const Clock older{30, 5, 1, 43170, 0, 0, -1, 0};
  const Clock newer{30, 5, 1, 43200, 0, 0, 20000, 3000};
  sim::write_whole_file(kOldCsv, Generate(older, kStartMs - 43170000));
  sim::write_whole_file(kCsv, Generate(newer) +
                                  "2026-12-12T22:35:20.123Z,x,1,1123,GP,1,08,0.9,0\r\n"
                                  "2026-12-13T00:00:01.000Z,-1,1,1123,GP,1,08,0.9");
  ASSERT_EQ(Report(kCsv), 0) << sim::stdout_text();
  const std::string out = sim::stdout_text();
  for (const char* piece :
       {"Statistics of C:\\Tockwise\\Tockwise-stats.csv and the older file beside it\n",
        "  settings: 86370, from 2026-12-11 12:00Z to 2026-12-12 11:59Z (24.0 hours)\n",
        "  rows skipped: 1 malformed, 1 cut last line (a power loss while writing)\n",
        "  PC clock drift: +", "  to stay within 500 ms: GPSTSyncInterval=",
        "The page with the plots: C:\\Tockwise\\Tockwise-stats.html (opens offline"}) {
    EXPECT_NE(out.find(piece), std::string::npos) << piece << "\n" << out;
  }
  ASSERT_TRUE(sim::file_exists(kPage));
  const std::string page = sim::read_whole_file(kPage);
  EXPECT_LT(page.size(), 200000u) << "downsampled";
  const std::size_t from = page.find("<pre id=\"summary\">") + 18;
  const std::string shown = page.substr(from, page.find("</pre>") - from);
  EXPECT_EQ(out.substr(0, out.find("The page with")), shown) << "no < > & in this summary";
  for (const char* id : {"correction", "drift", "corrections", "delays"}) {
    EXPECT_NE(page.find(std::string("<svg id=\"") + id + "\""), std::string::npos) << id;
  }
  std::size_t circles = 0;
  for (std::size_t at = page.find("<circle"); at != std::string::npos;
       at = page.find("<circle", at + 1)) {
    ++circles;
  }
  EXPECT_GT(circles, 1000u);
  EXPECT_LE(circles, 2u * kPlotPoints);
  EXPECT_EQ(page.find("http"), std::string::npos) << "nothing fetched";
}

// A steered clock's minutes are summed up apart, after the settings, which
// they leave as they were: the first setting and a step by hand.
TEST(CheckerStats, SteeredMinutesApart) {
  sim::reset();
  sim::make_directory(kFolder);
  std::string csv =
      std::string(kStatsHeader) + "\r\n" + "2026-12-12T10:00:01.000Z,-37,1,1000,GP,1,08,0.9,60\r\n";
  const char* const minutes[] = {"+1,0,1000,GP,1,08,0.9,60,-31.4", "-2,0,1000,GP,1,08,0.9,60,-38.4",
                                 "+0,0,1000,GP,1,08,0.9,60,-37.2",
                                 "+4,0,1000,GP,1,08,0.9,60,-25.6"};
  for (int i = 0; i < 4; ++i) {
    char utc[32];
    std::snprintf(utc, sizeof utc, "2026-12-12T10:%02d:01.000Z,", i + 1);
    csv += std::string(utc) + minutes[i] + "\r\n";
  }
  csv += "2026-12-12T12:00:01.000Z,-2012,1,1000,GP,1,08,0.9,60\r\n";
  sim::write_whole_file(kCsv, csv);
  ASSERT_EQ(Report(kCsv), 0) << sim::stdout_text();
  const std::string out = sim::stdout_text();
  for (const char* piece :
       {"  settings: 2, from 2026-12-12 10:00Z to 2026-12-12 12:00Z",
        "  steered (SteerClock=1): 4 minutes, from 2026-12-12 10:01Z to 2026-12-12 10:04Z\n",
        "  its error as a correction: median +0 ms, 95% within 4 ms, largest +4 ms\n",
        "  the rate it was given: -38.4 to -25.6 ppm\n"}) {
    EXPECT_NE(out.find(piece), std::string::npos) << piece << "\n" << out;
  }
  EXPECT_EQ(out.find("rows skipped"), std::string::npos) << out;
  const std::string page = sim::read_whole_file(kPage);
  for (const char* id : {"steered", "rate"}) {
    EXPECT_NE(page.find(std::string("<svg id=\"") + id + "\""), std::string::npos) << id;
  }
}

struct RefusalRow {
  const char* name;
  std::string bytes;  // of the file; "-" for no file
  const char* printed;
};

const RefusalRow kRefusals[] = {
    {"no file", "-",
     "TockwiseCheck: cannot read the statistics file \"C:\\Tockwise\\Tockwise-stats.csv\""},
    {"only the header", std::string(kStatsHeader) + "\r\n", "TockwiseCheck: no settings in"},
    {"another file", "a,b\r\n2026-12-12T22:35:20.123Z,-37,1,1123,GP,1,08,0.9,60\r\n",
     "its first line is not the statistics header"},
    {"one row cut", std::string(kStatsHeader) + "\r\n2026-12-12T22:35:20.123Z,-37,1,1123,GP,1,0",
     "TockwiseCheck: no settings in"},
};

TEST(CheckerStats, FilesWithoutSettings) {
  for (const RefusalRow& row : kRefusals) {
    SCOPED_TRACE(row.name);
    sim::reset();
    sim::make_directory(kFolder);
    if (row.bytes != "-") sim::write_whole_file(kCsv, row.bytes);
    EXPECT_EQ(Report(kCsv), 1);
    EXPECT_NE(sim::stdout_text().find(row.printed), std::string::npos) << sim::stdout_text();
    EXPECT_FALSE(sim::file_exists(kPage));
  }
}

struct FewRow {
  const char* name;
  std::string rows;  // after the header
  const char* drift;
};

const FewRow kFewRows[] = {
    {"one setting", "2026-12-12T22:35:20.123Z,-37,1,1123,GP,1,08,0.9,60\r\n",
     "  PC clock drift: unknown"},
    {"two at the same time",
     "2026-12-12T22:35:20.123Z,-37,1,1123,GP,1,08,0.9,60\r\n"
     "2026-12-12T22:35:20.123Z,-2,1,1123,GP,1,08,0.9,60\r\n",
     "  PC clock drift: unknown"},
    {"two an hour apart",
     "2026-12-12T21:35:20.123Z,-37,1,1123,GP,1,08,0.9,60\r\n"
     "2026-12-12T22:35:20.123Z,-36,1,1123,GP,1,08,0.9,60\r\n",
     "  PC clock drift: +10.00 ppm"},
};

// Too few settings for a drift: the summary says so, the page is still drawn.
TEST(CheckerStats, FewSettings) {
  for (const FewRow& row : kFewRows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    sim::make_directory(kFolder);
    sim::write_whole_file(kCsv, std::string(kStatsHeader) + "\r\n" + row.rows);
    EXPECT_EQ(Report(kCsv), 0);
    EXPECT_NE(sim::stdout_text().find(row.drift), std::string::npos) << sim::stdout_text();
    EXPECT_TRUE(sim::file_exists(kPage));
  }
}

}  // namespace
