#include "checker/stats/report_page.h"

#include <algorithm>
#include <cstdlib>

#include "checker/stats/svg_plot.h"

namespace {

constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:24px;max-width:900px;color:#222}"
    "pre{background:#f4f4f4;padding:10px;font-size:13px}"
    "svg text{font-size:12px;fill:#333}"
    ".axis{stroke:#333;stroke-width:1.5;fill:none}.tick{stroke:#333}"
    ".grid{stroke:#ddd}"
    ".corr{fill:#1f5fbf}.drift{fill:#2a8a3a}.fit{stroke:#d03030;stroke-width:2}"
    ".cbar{fill:#e08a1e}.dbar{fill:#8a4fb0}";

// Rows first to last in at most kPlotPoints / 2 buckets of consecutive rows;
// each bucket gives its lowest and highest value, so that no outlier hides.
template <typename Time, typename Value>
void PlotEnvelope(PageWriter& page, const PlotFrame& frame, int count, Time at, Value value,
                  const char* kind) {
  const int buckets = std::min(count, kPlotPoints / 2);
  for (int b = 0; b < buckets; ++b) {
    const int from = static_cast<int>(static_cast<long long>(b) * count / buckets);
    const int to = static_cast<int>(static_cast<long long>(b + 1) * count / buckets);
    int low = from;
    int high = from;
    for (int i = from; i < to; ++i) {
      if (value(i) < value(low)) low = i;
      if (value(i) > value(high)) high = i;
    }
    PlotPoint(page, frame, at(low), value(low), kind);
    if (high != low) PlotPoint(page, frame, at(high), value(high), kind);
  }
}

auto SettingTime(const StatsTable& table) {
  return [&table](int i) { return static_cast<double>(table.rows[i].utcMs); };
}

// A steered clock's minutes (SteerClock=1): one value of each against time.
template <typename Value>
void SteeredPlot(PageWriter& page, const StatsTable& table, const char* id, const char* title,
                 const char* yLabel, Value value) {
  const int count = table.steeredCount;
  auto at = [&table](int i) { return static_cast<double>(table.steered[i].utcMs); };
  PlotFrame frame{at(0), at(0), 0, 0, true};
  for (int i = 0; i < count; ++i) {
    frame.x0 = std::min(frame.x0, at(i));
    frame.x1 = std::max(frame.x1, at(i));
    frame.y0 = std::min(frame.y0, value(i));
    frame.y1 = std::max(frame.y1, value(i));
  }
  WidenRange(frame.x0, frame.x1);
  WidenRange(frame.y0, frame.y1);
  BeginPlot(page, id, title, frame, "time (UTC)", yLabel);
  PlotEnvelope(page, frame, count, at, value, "corr");
  EndPlot(page);
}

void SteeredPlots(PageWriter& page, const StatsTable& table) {
  if (table.steeredCount == 0) return;
  Append(page,
         "<p>The clock was steered (SteerClock=1): each point is one minute, its mean error "
         "as a correction, and the rate the clock was given.</p>\n");
  SteeredPlot(page, table, "steered", "The steered clock's error, minute by minute",
              "ms (+: the PC clock was behind)",
              [&table](int i) { return table.steered[i].exactMs; });
  SteeredPlot(page, table, "rate", "The rate the clock was given", "ppm (+: faster)",
              [&table](int i) { return table.steered[i].ratePpm; });
}

void CorrectionPlot(PageWriter& page, const StatsTable& table, const StatsSummary& s) {
  PlotFrame frame{static_cast<double>(s.firstMs), static_cast<double>(s.lastMs), 0, 0, true};
  for (int i = 0; i < table.count; ++i) {
    frame.y0 = std::min(frame.y0, static_cast<double>(table.rows[i].correctionMs));
    frame.y1 = std::max(frame.y1, static_cast<double>(table.rows[i].correctionMs));
  }
  WidenTimeRange(frame.x0, frame.x1);
  WidenRange(frame.y0, frame.y1);
  BeginPlot(page, "correction", "The correction at each setting", frame, "time (UTC)",
            "ms (+: the PC clock was behind)");
  PlotEnvelope(
      page, frame, table.count, SettingTime(table),
      [&](int i) { return static_cast<double>(table.rows[i].correctionMs); }, "corr");
  EndPlot(page);
}

// Where the PC clock would have wandered, had Tockwise never set it: the
// corrections added up. Pairs left out of the drift are bridged by it.
double wander[kStatsRowSlots];

void DriftPlot(PageWriter& page, const StatsTable& table, const StatsSummary& s) {
  PlotFrame frame{static_cast<double>(s.firstMs), static_cast<double>(s.lastMs), 0, 0, true};
  wander[0] = 0;
  for (int i = 1; i < table.count; ++i) {
    const StatsRow& before = table.rows[i - 1];
    const StatsRow& after = table.rows[i];
    const double step = DriftPairKept(s, before, after)
                            ? -static_cast<double>(after.correctionMs)
                            : s.driftPpm * 1e-6 * static_cast<double>(after.utcMs - before.utcMs);
    wander[i] = wander[i - 1] + step;
    frame.y0 = std::min(frame.y0, wander[i]);
    frame.y1 = std::max(frame.y1, wander[i]);
  }
  const double fitEnd = s.driftPpm * 1e-6 * static_cast<double>(s.lastMs - s.firstMs);
  frame.y0 = std::min(frame.y0, fitEnd);
  frame.y1 = std::max(frame.y1, fitEnd);
  WidenTimeRange(frame.x0, frame.x1);
  WidenRange(frame.y0, frame.y1);
  BeginPlot(page, "drift", "The PC clock's drift: where it would be without Tockwise", frame,
            "time (UTC); the red line is the drift fitted", "ms ahead of UTC");
  PlotEnvelope(
      page, frame, table.count, SettingTime(table), [&](int i) { return wander[i]; }, "drift");
  PlotLine(page, frame, static_cast<double>(s.firstMs), 0, static_cast<double>(s.lastMs), fitEnd,
           "fit");
  EndPlot(page);
}

int bins[kHistogramBins];

// Values outside low..high are counted in the caption, not drawn.
template <typename Value>
void Histogram(PageWriter& page, const char* id, const char* title, const char* xLabel,
               const StatsTable& table, double low, double high, Value value, const char* kind) {
  WidenRange(low, high);
  std::fill(bins, bins + kHistogramBins, 0);
  int outside = 0;
  int most = 1;
  const double width = (high - low) / kHistogramBins;
  for (int i = 0; i < table.count; ++i) {
    const double v = value(i);
    if (v < low || v >= high) {
      ++outside;
      continue;
    }
    int& bin = bins[std::min(kHistogramBins - 1, static_cast<int>((v - low) / width))];
    most = std::max(most, ++bin);
  }
  const PlotFrame frame{low, high, 0, most * 1.05, false};
  BeginPlot(page, id, title, frame, xLabel, "settings");
  for (int b = 0; b < kHistogramBins; ++b) {
    if (bins[b] > 0) {
      PlotBar(page, frame, low + b * width, low + (b + 1) * width, bins[b], kind);
    }
  }
  EndPlot(page);
  if (outside > 0) Append(page, "<p>%d settings lie outside this range.</p>\n", outside);
}

void Histograms(PageWriter& page, const StatsTable& table, const StatsSummary& s) {
  // The corrections within three times the 95% size of the median: a step by
  // hand would squeeze the others into one bar.
  const double reach = 3.0 * static_cast<double>(std::max<long long>(s.correctionP95, 1));
  double low = static_cast<double>(s.correctionMedian) - reach;
  double high = static_cast<double>(s.correctionMedian) + reach;
  Histogram(
      page, "corrections", "How large the corrections were", "correction (ms)", table, low, high,
      [&](int i) { return static_cast<double>(table.rows[i].correctionMs); }, "cbar");
  high = std::max(2.0 * s.delayP95, static_cast<double>(s.delayMedian) + 2);
  Histogram(
      page, "delays", "Tockwise's own delay: line feed to clock set", "delay (ms)", table, 0, high,
      [&](int i) { return static_cast<double>(table.rows[i].delayMs); }, "dbar");
}

void Summary(PageWriter& page, const SummaryText& text) {
  Append(page, "<pre id=\"summary\">");
  for (int i = 0; i < text.count; ++i) {
    AppendEscaped(page, text.lines[i]);
    Append(page, "\n");
  }
  Append(page, "</pre>\n");
}

}  // namespace

void BuildReportPage(const StatsTable& table, const StatsSummary& summary, const SummaryText& text,
                     PageWriter& page) {
  StartPage(page);
  Append(page, "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n");
  Append(page, "<title>Tockwise: how right the clock was</title>\n<style>%s</style></head>\n",
         kStyle);
  Append(page, "<body>\n<h1>Tockwise: how right the clock was</h1>\n");
  Summary(page, text);
  if (table.count > 0) {
    Append(page,
           "<p>Each point is one setting of the clock. The correction is how far the PC clock "
           "was off just before Tockwise set it: the larger the interval, the larger it grows, "
           "by the drift times the interval.</p>\n");
    CorrectionPlot(page, table, summary);
    DriftPlot(page, table, summary);
    Histograms(page, table, summary);
  }
  SteeredPlots(page, table);
  Append(page, "</body></html>\n");
}
