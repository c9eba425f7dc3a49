// TockwiseCheck --report: the statistics file read (rows, malformed rows, a
// cut last row), the drift, gaps and intervals over generated tables, and the
// printed summary and the page written beside the file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "checker/run_check.h"
#include "checker/stats/report_page.h"
#include "checker/stats/stats_summary.h"
#include "checker/stats/stats_table.h"
#include "platform/file_upkeep.h"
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
    // The uncertainty holds the truth, and is small over a day of settings.
    EXPECT_LE(std::fabs(summary.driftPpm - row.clock.driftPpm), summary.driftUncertaintyPpm);
    EXPECT_LT(summary.driftUncertaintyPpm, 1.5);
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
    // A clock twelve days off: thirteen digits of microseconds.
    {"twelve days to the microsecond",
     "2026-12-12T22:35:20.123Z,-1036800000,1,5,GN,2,,,0,-1036800000123,precise", true},
    {"more digits than 64 bits hold",
     "2026-12-12T22:35:20.123Z,-1036800000,1,5,GN,2,,,0,-1234567890123456789,precise", false},
    {"a field missing", "2026-12-12T22:35:20.123Z,-37,1,1123,GP,1,08,0.9", false},
    {"a field too many", "2026-12-12T22:35:20.123Z,-37,1,1123,GP,1,08,0.9,60,1", false},
    {"to the microsecond", "2026-12-12T22:35:20.123Z,-37,1,1123,GP,1,08,0.9,60,-37512,precise",
     true},
    {"read with the tick", "2026-12-12T22:35:20.123Z,-37,1,1123,GP,1,08,0.9,60,-37512,tick", true},
    {"no reading named", "2026-12-12T22:35:20.123Z,-37,1,1123,GP,1,08,0.9,60,-37512,", false},
    {"microseconds not a number", "2026-12-12T22:35:20.123Z,-37,1,1123,GP,1,08,0.9,60,x,tick",
     false},
    {"a steered minute: the rate",
     "2026-12-12T22:35:20.123Z,-1,0,1000,GP,1,08,0.9,60,-1375,precise,-12.8", true},
    {"a steered minute read with the tick",
     "2026-12-12T22:35:20.123Z,-1,0,1000,GP,1,08,0.9,60,-1375,tick,+3.0", true},
    {"a steered minute's rate unsigned",
     "2026-12-12T22:35:20.123Z,-1,0,1000,GP,1,08,0.9,60,-1375,precise,12.8", false},
    {"a steered minute's rate in ms",
     "2026-12-12T22:35:20.123Z,-1,0,1000,GP,1,08,0.9,60,-1375,precise,+1.2ms", false},
    {"a steered minute without the reading",
     "2026-12-12T22:35:20.123Z,-1,0,1000,GP,1,08,0.9,60,-12.8", false},
    {"a steered minute with a bad reading",
     "2026-12-12T22:35:20.123Z,-1,0,1000,GP,1,08,0.9,60,-1375,coarse,-12.8", false},
    {"two fields too many",
     "2026-12-12T22:35:20.123Z,-1,0,1000,GP,1,08,0.9,60,-1375,precise,+12.8,1", false},
    {"no Z", "2026-12-12T22:35:20.123,-37,1,1123,GP,1,08,0.9,60", false},
    {"no milliseconds", "2026-12-12T22:35:20Z,-37,1,1123,GP,1,08,0.9,60", false},
    {"day 31 of November", "2026-11-31T22:35:20.123Z,-37,1,1123,GP,1,08,0.9,60", false},
    {"hour 24", "2026-12-12T24:00:00.000Z,-37,1,1123,GP,1,08,0.9,60", false},
    {"a letter in the correction", "2026-12-12T22:35:20.123Z,-3x,1,1123,GP,1,08,0.9,60", false},
    // Tockwise.exe 3 9600 -1 once wrote such rows: they are read.
    {"a negative interval", "2026-12-12T22:35:20.123Z,-37,1,1123,GP,1,08,0.9,-1", true},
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
  ASSERT_TRUE(ParseStatsRow(kRowForms[5].line, parsed));
  EXPECT_DOUBLE_EQ(parsed.exactMs, -1036800000.123);
  ASSERT_TRUE(ParseStatsRow(kRowForms[0].line, parsed));
  EXPECT_EQ(parsed.utcMs, kStartMs + ((22 * 60 + 35) * 60 + 20) * 1000 + 123);
  EXPECT_EQ(parsed.correctionMs, -37);
  EXPECT_EQ(parsed.delayMs, 1);
  EXPECT_EQ(parsed.intervalMin, 60);
}

// A gap is more than twice the wait Tockwise counted, plus five minutes; an
// interval of -1 was counted in 32 bits as 49.7 days.
TEST(CheckerStats, GapsByTheWaitTockwiseCounted) {
  const std::int64_t day = 86400000;
  struct Row {
    const char* name;
    std::int32_t intervalMin;
    std::int64_t apartMs;
    bool gap;
  } rows[] = {
      {"hourly, 2 h 5 min apart", 60, 2 * 3600000 + 300000, false},
      {"hourly, a moment more", 60, 2 * 3600000 + 300001, true},
      {"every GGA, six minutes apart", 0, 360000, true},
      {"-1, a day apart", -1, day, false},
      {"-1, 100 days apart", -1, 100 * day, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const StatsRow before{kStartMs, 0, 1, row.intervalMin, 0, 0, false, 0, 0};
    const StatsRow after{kStartMs + row.apartMs, 0, 1, row.intervalMin, 0, 0, false, 0, 0};
    EXPECT_EQ(IsGap(before, after), row.gap);
  }
}

const char* const kFolder = "C:\\Tockwise";
const std::string kCsv = std::string(kFolder) + "\\Tockwise-stats.csv";
const std::string kOldCsv = std::string(kFolder) + "\\Tockwise-stats.old.csv";
const std::string kPage = std::string(kFolder) + "\\Tockwise-stats.html";

int Report(const std::string& path, std::vector<std::string> more = {}) {
  std::vector<char*> argv{const_cast<char*>("TockwiseCheck.exe"), const_cast<char*>("--report"),
                          const_cast<char*>(path.c_str())};
  for (std::string& argument : more) argv.push_back(&argument[0]);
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

// The page's summary is the printed one with &, < and > escaped: a folder
// name holding them shows as it is and cannot open a tag.
TEST(CheckerStats, PageSummaryEscaped) {
  const std::string folder = "C:\\R&D <clocks>";
  const std::string csv = folder + "\\Tockwise-stats.csv";
  sim::reset();
  sim::make_directory(folder);
  sim::write_whole_file(csv, std::string(kStatsHeader) +
                                 "\r\n2026-12-12T21:35:20.123Z,-37,1,1123,GP,1,08,0.9,60\r\n"
                                 "2026-12-12T22:35:20.123Z,-36,1,1123,GP,1,08,0.9,60\r\n");
  ASSERT_EQ(Report(csv), 0) << sim::stdout_text();
  const std::string out = sim::stdout_text();
  std::string escaped;
  for (char ch : out.substr(0, out.find("The page with"))) {
    escaped += ch == '&' ? "&amp;" : ch == '<' ? "&lt;" : ch == '>' ? "&gt;" : std::string(1, ch);
  }
  ASSERT_NE(escaped.find("R&amp;D &lt;clocks&gt;"), std::string::npos) << escaped;
  const std::string page = sim::read_whole_file(folder + "\\Tockwise-stats.html");
  const std::size_t from = page.find("<pre id=\"summary\">") + 18;
  EXPECT_EQ(page.substr(from, page.find("</pre>") - from), escaped);
  EXPECT_EQ(page.find("<clocks>"), std::string::npos);
}

const std::string kTwoRows = std::string(kStatsHeader) +
                             "\r\n2026-12-12T21:35:20.123Z,-37,1,1123,GP,1,08,0.9,60\r\n"
                             "2026-12-12T22:35:20.123Z,-36,1,1123,GP,1,08,0.9,60\r\n";

// A page path that would not fit is refused before anything is read or
// written: cut, it would name another file.
TEST(CheckerStats, RefusesAPagePathTooLong) {
  for (std::size_t length : {std::size_t{510}, std::size_t{511}, std::size_t{515}}) {
    SCOPED_TRACE(length);
    sim::reset();
    const std::string folder = "C:\\" + std::string(length - 22, 'd');
    const std::string csv = folder + "\\Tockwise-stats.csv";
    ASSERT_EQ(csv.size(), length);
    sim::make_directory(folder);
    sim::write_whole_file(csv, kTwoRows);
    const bool fits = length + 1 <= 511;  // .csv becomes .html
    EXPECT_EQ(Report(csv), fits ? 0 : 2) << sim::stdout_text();
    EXPECT_EQ(sim::file_exists(folder + "\\Tockwise-stats.html"), fits);
    EXPECT_FALSE(sim::file_exists(folder + "\\Tockwise-stats"));
    EXPECT_FALSE(sim::file_exists(folder + "\\Tockwise-stats.htm"));
    if (!fits) {
      EXPECT_NE(sim::stdout_text().find("would have a path of more than 511\ncharacters; name it "
                                        "with --out PATH\n"),
                std::string::npos)
          << sim::stdout_text();
    }
  }
}

// The older file is read only beside Tockwise's own file name: beside a
// copy from another PC it is not that copy's past.
TEST(CheckerStats, OlderFileOnlyBesideTockwiseStatsCsv) {
  struct Row {
    const char* name;
    const char* file;
    bool older;
  } rows[] = {
      {"Tockwise's own name", "Tockwise-stats.csv", true},
      {"its name in other letters", "TOCKWISE-STATS.CSV", true},
      {"a copy from another PC", "pc2-stats.csv", false},
      {"a copy without .csv", "Tockwise-stats", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    sim::make_directory(kFolder);
    sim::write_whole_file(
        kOldCsv,
        std::string(kStatsHeader) + "\r\n2026-12-11T21:35:20.123Z,-37,1,1123,GP,1,08,0.9,60\r\n");
    const std::string path = std::string(kFolder) + "\\" + row.file;
    sim::write_whole_file(path, kTwoRows);
    ASSERT_EQ(Report(path), 0) << sim::stdout_text();
    const std::string out = sim::stdout_text();
    EXPECT_EQ(out.find("and the older file beside it") != std::string::npos, row.older) << out;
    EXPECT_NE(out.find(row.older ? "  settings: 3," : "  settings: 2,"), std::string::npos) << out;
  }
}

// Tockwise may rotate its file while a report reads it: the rename succeeds
// (the report shares deletion) and the report reads what it had opened.
TEST(CheckerStats, TockwiseRotatesTheFileDuringAReport) {
  sim::reset();
  sim::make_directory(kFolder);
  sim::write_whole_file(kCsv, kTwoRows);
  bool rotated = false;
  sim::on_file_read(
      kCsv, [&rotated] { rotated = platform::replace_file(kCsv.c_str(), kOldCsv.c_str()); });
  ASSERT_EQ(Report(kCsv), 0) << sim::stdout_text();
  EXPECT_TRUE(rotated);
  EXPECT_EQ(sim::read_whole_file(kOldCsv), kTwoRows);
  EXPECT_NE(sim::stdout_text().find("  settings: 2,"), std::string::npos) << sim::stdout_text();
}

// Where the page goes: beside the file; to --out PATH; to the temporary
// folder when beside the file cannot be written (read-only here, as Program
// Files is to an ordinary prompt), and the lines say where.
TEST(CheckerStats, PagePlaces) {
  const std::string temp = "C:\\Users\\sim\\AppData\\Local\\Temp";
  const std::string tempPage = temp + "\\Tockwise-stats.html";
  struct Row {
    const char* name;
    std::vector<std::string> more;
    bool besideReadOnly;
    int code;
    std::string at;  // where the page is; "" none
    std::string printed;
  } rows[] = {
      {"beside the file",
       {},
       false,
       0,
       kPage,
       "The page with the plots: " + kPage + " (opens offline"},
      {"--out",
       {"--out", "D:\\Pages\\clock.html"},
       false,
       0,
       "D:\\Pages\\clock.html",
       "The page with the plots: D:\\Pages\\clock.html (opens offline"},
      {"beside the file refused: the temporary folder",
       {},
       true,
       0,
       tempPage,
       "The page cannot be written beside the file (error 5): it is written to the\n"
       "temporary folder instead.\nThe page with the plots: " +
           tempPage + " (opens offline"},
      {"--out refused: no other place",
       {"--out", "D:\\None\\clock.html"},
       false,
       1,
       "",
       "TockwiseCheck: could not write the page \"D:\\None\\clock.html\"\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    sim::make_directory(kFolder);
    sim::make_directory(temp);
    sim::make_directory("D:\\Pages");
    sim::write_whole_file(kCsv, kTwoRows);
    if (row.besideReadOnly) {
      sim::write_whole_file(kPage, "old page");
      sim::set_read_only(kPage, true);
    }
    EXPECT_EQ(Report(kCsv, row.more), row.code);
    EXPECT_NE(sim::stdout_text().find(row.printed), std::string::npos) << sim::stdout_text();
    for (const std::string& place : {kPage, tempPage, std::string("D:\\Pages\\clock.html")}) {
      const bool written = sim::file_exists(place) && sim::read_whole_file(place) != "old page";
      EXPECT_EQ(written, place == row.at) << place;
    }
  }
}

// Each time axis carries at least two labels "MM-DD HH:MM" (UTC), however
// short or long the file: a user must see when a correction or a gap was.
TEST(CheckerStats, TimeAxesLabelled) {
  struct Row {
    const char* name;
    std::int64_t apartMs;  // between the settings
    int count;
  } rows[] = {
      {"one setting", 0, 1},
      {"three settings a second apart", 1000, 3},
      {"two settings 40 s apart", 40000, 2},
      {"hourly for a day", 3600000, 25},
      {"daily for 200 days", 86400000, 200},
  };
  const std::regex label("<text [^>]*>[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}</text>");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    sim::make_directory(kFolder);
    std::string file = std::string(kStatsHeader) + "\r\n";
    for (int i = 0; i < row.count; ++i) {
      char line[96];
      const std::int64_t ms = kStartMs + 12 * 3600000 + 123 + i * row.apartMs;
      const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
      std::tm utc{};
      gmtime_r(&seconds, &utc);
      std::snprintf(line, sizeof line,
                    "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ,-3,1,1000,GP,1,08,0.9,0\r\n",
                    utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                    utc.tm_sec, static_cast<int>(ms % 1000));
      file += line;
    }
    sim::write_whole_file(kCsv, file);
    ASSERT_EQ(Report(kCsv), 0) << sim::stdout_text();
    const std::string page = sim::read_whole_file(kPage);
    for (const char* id : {"correction", "drift"}) {
      const std::size_t from = page.find(std::string("<svg id=\"") + id + "\"");
      ASSERT_NE(from, std::string::npos) << id;
      const std::string svg = page.substr(from, page.find("</svg>", from) - from);
      const auto labels = std::distance(std::sregex_iterator(svg.begin(), svg.end(), label),
                                        std::sregex_iterator());
      EXPECT_GE(labels, 2) << id;
    }
  }
}

// A steered clock's minutes are summed up apart, after the settings: the
// first setting and a step by hand. The pair of settings around them tells
// nothing of the drift; the minutes' rates do.
TEST(CheckerStats, SteeredMinutesApart) {
  sim::reset();
  sim::make_directory(kFolder);
  std::string csv =
      std::string(kStatsHeader) + "\r\n" + "2026-12-12T10:00:01.000Z,-37,1,1000,GP,1,08,0.9,60\r\n";
  const char* const minutes[] = {
      "+1,0,1000,GP,1,08,0.9,60,1375,precise,-31.4", "-2,0,1000,GP,1,08,0.9,60,-2250,precise,-38.4",
      "+0,0,1000,GP,1,08,0.9,60,125,precise,-37.2", "+4,0,1000,GP,1,08,0.9,60,4000,tick,-25.6"};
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
        "  its error as a correction: median +0.1 ms, 95% within 4.0 ms, largest +4.0 ms\n",
        "  from the rate the steering gave in 4 minutes (1 run)\n",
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
    {"one setting", "2026-12-12T22:35:20.123Z,-37,1,1123,GP,1,08,0.9,60,-37000,precise\r\n",
     "  PC clock drift: unknown"},
    {"two at the same time",
     "2026-12-12T22:35:20.123Z,-37,1,1123,GP,1,08,0.9,60,-37000,precise\r\n"
     "2026-12-12T22:35:20.123Z,-2,1,1123,GP,1,08,0.9,60,-2000,precise\r\n",
     "  PC clock drift: unknown"},
    {"two an hour apart",
     "2026-12-12T21:35:20.123Z,-37,1,1123,GP,1,08,0.9,60,-37000,precise\r\n"
     "2026-12-12T22:35:20.123Z,-36,1,1123,GP,1,08,0.9,60,-36000,precise\r\n",
     "  PC clock drift: +10.00 ppm"},
    {"two an hour apart, whole ms of a clock read with its tick",
     "2026-12-12T21:35:20.123Z,-37,1,1123,GP,1,08,0.9,60\r\n"
     "2026-12-12T22:35:20.123Z,-36,1,1123,GP,1,08,0.9,60\r\n",
     "  PC clock drift: +12.31 ppm +/- 3.14 ppm"},
};

// Too few settings for a drift: the summary says so, the page is still drawn.
TEST(CheckerStats, FewSettings) {
  for (const FewRow& row : kFewRows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    sim::make_directory(kFolder);
    // A file written before the correction's microseconds has the old header.
    const bool exact = row.rows.find(",precise") != std::string::npos;
    sim::write_whole_file(
        kCsv, std::string(exact ? kStatsHeader : kWholeMsStatsHeader) + "\r\n" + row.rows);
    EXPECT_EQ(Report(kCsv), 0);
    EXPECT_NE(sim::stdout_text().find(row.drift), std::string::npos) << sim::stdout_text();
    EXPECT_TRUE(sim::file_exists(kPage));
  }
}

}  // namespace
