#include "checker/stats/stats_report.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "checker/console/print.h"
#include "checker/stats/report_page.h"
#include "checker/stats/stats_summary.h"
#include "checker/stats/stats_table.h"
#include "checker/stats/stats_text.h"
#include "platform/files.h"

namespace {

constexpr std::uint32_t kReadChunk = 65536;

StatsTable table;  // large: not on the stack
StatsSummary summary;
SummaryText text;
PageWriter page;
char chunk[kReadChunk];

// Tockwise appends while we read: share both ways.
bool ReadStatsFile(const char* path) {
  const platform::Handle file = platform::create_file(
      path, platform::kGenericRead, platform::kFileShareRead | platform::kFileShareWrite,
      platform::kOpenExisting, platform::kFileAttributeNormal);
  if (file == platform::kInvalidHandle) return false;
  StatsFileReader reader;
  StartStatsFile(reader);
  std::uint32_t got = 0;
  while (platform::read_file(file, chunk, sizeof chunk, got) && got > 0) {
    AddStatsBytes(table, reader, chunk, got);
  }
  EndStatsFile(table, reader);
  platform::close_handle(file);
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
// it holds the settings before.
bool ReadOlderFile(const char* path) {
  const std::size_t folder = FolderLength(path);
  if (strcasecmp(path + folder, kOldStatsName) == 0) return false;
  char older[512];
  if (folder + std::strlen(kOldStatsName) >= sizeof older) return false;
  std::memcpy(older, path, folder);
  std::strcpy(older + folder, kOldStatsName);
  return ReadStatsFile(older);
}

}  // namespace

void PagePathOf(const char* path, char (&pagePath)[512]) {
  const std::size_t length = std::strlen(path);
  const bool csv = length >= 4 && strcasecmp(path + length - 4, ".csv") == 0;
  std::snprintf(pagePath, sizeof pagePath, "%.*s.html", static_cast<int>(csv ? length - 4 : length),
                path);
}

int RunStatsReport(const char* path) {
  ResetStatsTable(table);
  const bool oldRead = ReadOlderFile(path);
  if (!ReadStatsFile(path)) {
    Print("TockwiseCheck: cannot read the statistics file \"%.200s\"\n", path);
    return 1;
  }
  if (table.count == 0) {
    Print("TockwiseCheck: no settings in \"%.200s\"%s\n", path,
          table.badHeader ? ": its first line is not the statistics header" : "");
    return 1;
  }
  SummarizeStats(table, summary);
  FormatSummary(table, summary, path, oldRead, text);
  for (int i = 0; i < text.count; ++i) Print("%s\n", text.lines[i]);
  char pagePath[512];
  PagePathOf(path, pagePath);
  BuildReportPage(table, summary, text, page);
  if (!WritePage(page, pagePath)) {
    Print("TockwiseCheck: could not write the page \"%.200s\"\n", pagePath);
    return 1;
  }
  Print("The page with the plots: %.200s (opens offline with a double-click)\n", pagePath);
  return 0;
}
