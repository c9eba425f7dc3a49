#include "checker/stats/stats_report.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "checker/console/print.h"
#include "checker/stats/report_page.h"
#include "checker/stats/shared_read.h"
#include "checker/stats/stats_summary.h"
#include "checker/stats/stats_table.h"
#include "checker/stats/stats_text.h"
#include "platform/error.h"
#include "platform/files.h"

namespace {

StatsTable table;  // large: not on the stack
StatsSummary summary;
SummaryText text;
PageWriter page;

void TakeStatsBytes(const char* bytes, std::uint32_t length, void* reader) {
  AddStatsBytes(table, *static_cast<StatsFileReader*>(reader), bytes, length);
}

bool ReadStatsFile(const char* path) {
  StatsFileReader reader;
  StartStatsFile(reader);
  if (!ReadWhileTockwiseWrites(path, TakeStatsBytes, &reader)) return false;
  EndStatsFile(table, reader);
  return true;
}

// The folder part of path, with its separator: "" for a bare name.
std::size_t FolderLength(const char* path) {
  std::size_t length = 0;
  for (std::size_t i = 0; path[i] != '\0'; ++i) {
    if (path[i] == '\\' || path[i] == '/' || path[i] == ':') length = i + 1;
  }
  return length;
}

// Tockwise rotates its file to Tockwise-stats.old.csv beside it: read first,
// it holds the settings before. Only beside Tockwise's own file: beside a
// copy named otherwise it would be another PC's, or another time's.
bool ReadOlderFile(const char* path) {
  const std::size_t folder = FolderLength(path);
  if (strcasecmp(path + folder, kStatsName) != 0) return false;
  char older[kPagePathSize];
  if (folder + std::strlen(kOldStatsName) >= sizeof older) return false;
  std::memcpy(older, path, folder);
  std::strcpy(older + folder, kOldStatsName);
  return ReadStatsFile(older);
}

// The page's own name in the user's temporary folder.
bool TempPagePath(const char* pagePath, char (&tempPath)[kPagePathSize]) {
  char folder[kPagePathSize];
  const std::uint32_t length = platform::get_temp_path(sizeof folder, folder);
  if (length == 0 || length >= sizeof folder) return false;
  const int written =
      std::snprintf(tempPath, sizeof tempPath, "%s%s", folder, pagePath + FolderLength(pagePath));
  return written > 0 && static_cast<std::size_t>(written) < sizeof tempPath;
}

// Beside the file, or where --out says; when beside the file cannot be
// written (a folder such as Program Files needs an administrator), in the
// user's temporary folder, and the line says so.
bool PlacePage(const char* out, char (&pagePath)[kPagePathSize]) {
  if (WritePage(page, pagePath)) return true;
  const std::uint32_t error = platform::last_error();
  char tempPath[kPagePathSize];
  if (out != nullptr || page.overflow || !TempPagePath(pagePath, tempPath) ||
      !WritePage(page, tempPath)) {
    Print("TockwiseCheck: could not write the page \"%.200s\"\n", pagePath);
    return false;
  }
  Print(
      "The page cannot be written beside the file (error %u): it is written to the\n"
      "temporary folder instead.\n",
      static_cast<unsigned>(error));
  std::memcpy(pagePath, tempPath, sizeof tempPath);
  return true;
}

}  // namespace

const StatsTable* ReadStatsFiles(const char* path, bool& oldRead) {
  ResetStatsTable(table);
  oldRead = ReadOlderFile(path);
  return ReadStatsFile(path) ? &table : nullptr;
}

bool PagePathOf(const char* path, char (&pagePath)[kPagePathSize]) {
  const std::size_t length = std::strlen(path);
  const bool csv = length >= 4 && strcasecmp(path + length - 4, ".csv") == 0;
  const int written = std::snprintf(pagePath, sizeof pagePath, "%.*s.html",
                                    static_cast<int>(csv ? length - 4 : length), path);
  return written > 0 && static_cast<std::size_t>(written) < sizeof pagePath;
}

int RunStatsReport(const char* path, const char* out) {
  char pagePath[kPagePathSize];
  if (out != nullptr) {
    std::snprintf(pagePath, sizeof pagePath, "%s", out);
  } else if (!PagePathOf(path, pagePath)) {
    Print(
        "TockwiseCheck: the page beside \"%.200s...\" would have a path of more than %u\n"
        "characters; name it with --out PATH\n",
        path, static_cast<unsigned>(kPagePathSize - 1));
    return 2;
  }
  bool oldRead = false;
  if (ReadStatsFiles(path, oldRead) == nullptr) {
    Print("TockwiseCheck: cannot read the statistics file \"%.200s\"\n", path);
    return 1;
  }
  if (table.count == 0 && table.steeredCount == 0) {
    Print("TockwiseCheck: no settings in \"%.200s\"%s\n", path,
          table.badHeader ? ": its first line is not the statistics header" : "");
    return 1;
  }
  SummarizeStats(table, summary);
  FormatSummary(table, summary, path, oldRead, text);
  for (int i = 0; i < text.count; ++i) Print("%s\n", text.lines[i]);
  BuildReportPage(table, summary, text, page);
  if (!PlacePage(out, pagePath)) return 1;
  Print("The page with the plots: %.200s (opens offline with a double-click)\n", pagePath);
  return 0;
}
