#include "checker/stats/svg_plot.h"

#include <cmath>

#include "checker/stats/stats_text.h"

namespace {

constexpr double kWidth = 860;
constexpr double kHeight = 300;
constexpr double kLeft = 80;
constexpr double kRight = 20;
constexpr double kTop = 34;
constexpr double kBottom = 48;
constexpr int kWantedTicks = 6;
// A time axis spans at least this, so that it holds two labelled minute ticks.
constexpr double kLeastTimeSpanMs = 600e3;

// Steps for a time axis, in ms: a minute to four weeks.
constexpr double kTimeSteps[] = {60e3,    300e3,   900e3,   1800e3,   3600e3,   10800e3,
                                 21600e3, 43200e3, 86400e3, 172800e3, 604800e3, 2419200e3};

double X(const PlotFrame& f, double x) {
  return kLeft + (x - f.x0) / (f.x1 - f.x0) * (kWidth - kLeft - kRight);
}

double Y(const PlotFrame& f, double y) {
  return kHeight - kBottom - (y - f.y0) / (f.y1 - f.y0) * (kHeight - kTop - kBottom);
}

// 1, 2 or 5 times a power of ten, giving about kWantedTicks ticks.
double NiceStep(double range) {
  const double raw = range / kWantedTicks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double ratio = raw / power;
  return (ratio < 1.5 ? 1 : ratio < 3.5 ? 2 : ratio < 7.5 ? 5 : 10) * power;
}

double TimeStep(double range) {
  for (double step : kTimeSteps) {
    if (range / step <= kWantedTicks) return step;
  }
  return NiceStep(range);
}

// A tick at zero that the steps left a rounding error off (no "-0").
double Tidy(double value, double step) {
  return std::fabs(value) < step / 1e6 ? 0.0 : value;
}

void XTicks(PageWriter& page, const PlotFrame& f) {
  const double step = f.timeAxis ? TimeStep(f.x1 - f.x0) : NiceStep(f.x1 - f.x0);
  for (double x = std::ceil(f.x0 / step) * step; x <= f.x1; x += step) {
    const double px = X(f, x);
    Append(page, "<line class=\"tick\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>", px,
           kHeight - kBottom, px, kHeight - kBottom + 5);
    if (f.timeAxis) {
      char label[24];
      FormatUtcMinute(static_cast<long long>(x), label);
      label[16] = '\0';  // no Z: the axis says UTC
      Append(page, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>", px,
             kHeight - kBottom + 18, label + 5);
    } else {
      Append(page, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%g</text>", px,
             kHeight - kBottom + 18, Tidy(x, step));
    }
  }
}

void YTicks(PageWriter& page, const PlotFrame& f) {
  const double step = NiceStep(f.y1 - f.y0);
  for (double y = std::ceil(f.y0 / step) * step; y <= f.y1; y += step) {
    const double py = Y(f, y);
    Append(page, "<line class=\"grid\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>", kLeft,
           py, kWidth - kRight, py);
    Append(page, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%g</text>", kLeft - 6, py + 4,
           Tidy(y, step));
  }
}

}  // namespace

void WidenRange(double& low, double& high) {
  if (!(high > low)) {
    low -= 1;
    high = low + 2;
  }
  const double margin = (high - low) * 0.05;
  low -= margin;
  high += margin;
}

void WidenTimeRange(double& low, double& high) {
  if (high - low < kLeastTimeSpanMs) {
    const double middle = (low + high) / 2;
    low = middle - kLeastTimeSpanMs / 2;
    high = middle + kLeastTimeSpanMs / 2;
  }
  WidenRange(low, high);
}

void BeginPlot(PageWriter& page, const char* id, const char* title, const PlotFrame& f,
               const char* xLabel, const char* yLabel) {
  Append(page, "<h2>%s</h2>\n", title);
  Append(page,
         "<svg id=\"%s\" width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" role=\"img\" "
         "aria-label=\"%s\">",
         id, kWidth, kHeight, kWidth, kHeight, title);
  YTicks(page, f);
  XTicks(page, f);
  Append(page, "<path class=\"axis\" d=\"M%.0f %.0f V%.0f H%.0f\"/>", kLeft, kTop,
         kHeight - kBottom, kWidth - kRight);
  Append(page, "<text x=\"%.0f\" y=\"%.0f\" text-anchor=\"middle\">%s</text>",
         (kLeft + kWidth - kRight) / 2, kHeight - 8, xLabel);
  Append(page, "<text x=\"%.0f\" y=\"%.0f\">%s</text>", kLeft - 70, kTop - 14, yLabel);
}

void PlotPoint(PageWriter& page, const PlotFrame& f, double x, double y, const char* kind) {
  Append(page, "<circle class=\"%s\" cx=\"%.1f\" cy=\"%.1f\" r=\"2.5\"/>", kind, X(f, x), Y(f, y));
}

void PlotLine(PageWriter& page, const PlotFrame& f, double xa, double ya, double xb, double yb,
              const char* kind) {
  Append(page, "<line class=\"%s\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>", kind,
         X(f, xa), Y(f, ya), X(f, xb), Y(f, yb));
}

void PlotBar(PageWriter& page, const PlotFrame& f, double left, double right, double height,
             const char* kind) {
  const double top = Y(f, height);
  Append(page, "<rect class=\"%s\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>", kind,
         X(f, left), top, X(f, right) - X(f, left), Y(f, 0) - top);
}

void EndPlot(PageWriter& page) {
  Append(page, "</svg>\n");
}
