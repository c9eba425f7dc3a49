// The summary of the statistics file as lines of text: printed, and shown on
// the page word for word.
#pragma once

#include <cstdint>

#include "checker/stats/stats_summary.h"
#include "checker/stats/stats_table.h"

constexpr int kSummaryLineSlots = 24;
constexpr int kSummaryLineText = 200;

struct SummaryText {
  int count;
  char lines[kSummaryLineSlots][kSummaryLineText];
};

// oldRead: Tockwise-stats.old.csv beside the file was read too.
void FormatSummary(const StatsTable& table, const StatsSummary& summary, const char* path,
                   bool oldRead, SummaryText& text);

// "40 s", "25 minutes", "6.0 hours", "3.5 days".
void FormatDuration(std::int64_t ms, char (&text)[32]);

// "2026-12-12 22:35Z"
void FormatUtcMinute(std::int64_t utcMs, char (&text)[24]);
