// TockwiseCheck --report STATS.csv: the summary of Tockwise's statistics file,
// printed and written as a page beside it (STATS.html).
#pragma once

#include <cstddef>

#include "checker/stats/stats_table.h"

constexpr std::size_t kPagePathSize = 512;

// The page goes to `out` when given, else beside the file, else (when that
// cannot be written) into the user's temporary folder.
// Exit code: 0 the summary was printed and the page written, 1 the file could
// not be read, held no settings, or the page could not be written, 2 the page
// beside the file would have a path too long.
int RunStatsReport(const char* path, const char* out);

// Reads the file, and first Tockwise-stats.old.csv beside it when the file
// is Tockwise's own, into the one table the report uses; null when the file
// cannot be read.
const StatsTable* ReadStatsFiles(const char* path, bool& oldRead);

// The page's path: the file's with .csv replaced by .html (or .html added);
// false when that does not fit.
bool PagePathOf(const char* path, char (&page)[kPagePathSize]);
