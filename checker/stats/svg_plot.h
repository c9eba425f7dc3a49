// Plots drawn as SVG into the page by hand: a frame with its axes, ticks and
// labels, and points, lines and bars in it. No script runs on the page.
#pragma once

#include "checker/stats/page_writer.h"

struct PlotFrame {
  double x0, x1;  // the data at the left and right edge
  double y0, y1;  // at the bottom and top
  bool timeAxis;  // x in ms since 1970 (UTC), labelled with dates
};

// Widens an empty or reversed range so that the frame can be drawn.
void WidenRange(double& low, double& high);
// The same for a time axis, first widened about its middle to ten minutes:
// one setting, or settings seconds apart, still get labelled times.
void WidenTimeRange(double& low, double& high);

void BeginPlot(PageWriter& page, const char* id, const char* title, const PlotFrame& frame,
               const char* xLabel, const char* yLabel);
void PlotPoint(PageWriter& page, const PlotFrame& frame, double x, double y, const char* kind);
void PlotLine(PageWriter& page, const PlotFrame& frame, double xa, double ya, double xb, double yb,
              const char* kind);
void PlotBar(PageWriter& page, const PlotFrame& frame, double left, double right, double height,
             const char* kind);
void EndPlot(PageWriter& page);
