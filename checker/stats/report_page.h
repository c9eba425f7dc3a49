// The page of the statistics: one HTML file that opens offline, with the
// correction over time, the drift, the distributions of the corrections and of
// Tockwise's delay, and the printed summary word for word.
#pragma once

#include "checker/stats/page_writer.h"
#include "checker/stats/stats_summary.h"
#include "checker/stats/stats_table.h"
#include "checker/stats/stats_text.h"

// At most this many points a plot: many rows are downsampled, the statistics
// are over all of them.
constexpr int kPlotPoints = 1200;
constexpr int kHistogramBins = 40;

void BuildReportPage(const StatsTable& table, const StatsSummary& summary, const SummaryText& text,
                     PageWriter& page);
