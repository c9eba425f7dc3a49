// TockwiseCheck --report STATS.csv: the summary of Tockwise's statistics file,
// printed and written as a page beside it (STATS.html).
#pragma once

// Exit code: 0 the summary was printed and the page written, 1 the file could
// not be read, held no settings, or the page could not be written.
int RunStatsReport(const char* path);

// The page's path: the file's with .csv replaced by .html (or .html added).
void PagePathOf(const char* path, char (&page)[512]);
