#include "tests/checker/stats/stats_generator.h"

#include <cmath>
#include <cstdio>

#include "checker/stats/stats_table.h"

namespace test {

namespace {

std::string UtcText(std::int64_t ms) {
  const std::int64_t day = ms / 86400000 - kStartMs / 86400000;
  const std::int64_t inDay = ms % 86400000;
  char text[32];
  std::snprintf(text, sizeof text, "2026-12-%02dT%02d:%02d:%02d.%03dZ", static_cast<int>(12 + day),
                static_cast<int>(inDay / 3600000), static_cast<int>(inDay / 60000 % 60),
                static_cast<int>(inDay / 1000 % 60), static_cast<int>(inDay % 1000));
  return text;
}

// A repeatable, roughly normal error of one sigma.
double Jitter(unsigned& seed) {
  double sum = 0;
  for (int i = 0; i < 12; ++i) {
    seed = seed * 1103515245u + 12345u;
    sum += static_cast<double>((seed >> 8) & 0xFFFF) / 65536.0;
  }
  return sum - 6;
}

}  // namespace

std::string Generate(const Clock& c, std::int64_t startMs) {
  std::string csv = std::string(kStatsHeader) + "\r\n";
  unsigned seed = 7;
  double errorMs = 0;  // the PC clock minus UTC right after the last setting
  std::int64_t lastMs = startMs;
  for (int k = 0; k < c.settings; ++k) {
    if (k >= c.gapFrom && k < c.gapFrom + c.gapSettings) continue;
    const std::int64_t trueMs = startMs + static_cast<std::int64_t>(k) * c.intervalS * 1000;
    double pcMs = errorMs + c.driftPpm * 1e-6 * static_cast<double>(trueMs - lastMs);
    if (k == c.stepAt) pcMs += static_cast<double>(c.stepMs);
    const double newError = c.jitterMs * Jitter(seed);
    const long long correctionUs = std::llround((newError - pcMs) * 1000);
    const long long correction = correctionUs / 1000;
    const std::int64_t setMs = trueMs + std::llround(newError);
    csv += UtcText(setMs) + "," + std::to_string(correction) + "," + std::to_string(1 + k % 3) +
           ",1123,GP,1,08,0.9," + std::to_string(c.intervalS / 60) + "," +
           std::to_string(correctionUs) + ",precise\r\n";
    errorMs = newError;
    lastMs = trueMs;
  }
  return csv;
}

}  // namespace test
