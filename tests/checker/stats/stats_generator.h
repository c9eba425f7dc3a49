// Statistics files as Tockwise writes them, generated from a model PC clock:
// shared by the statistics tests and the page rendered in Chromium.
#pragma once

#include <cstdint>
#include <string>

namespace test {

// 2026-12-12 00:00:00 UTC in ms since 1970.
constexpr std::int64_t kStartMs = 1797033600000;

struct Clock {
  double driftPpm;  // the PC clock gains this much
  double jitterMs;  // each setting is off by about this much (one sigma)
  int intervalS;    // between settings
  int settings;
  int gapFrom;          // settings from here ...
  int gapSettings;      // ... this many are missing (Tockwise stopped)
  int stepAt;           // at this setting the clock was stepped by hand before it
  std::int64_t stepMs;  // by this much (the PC clock put ahead)
};

// The file's text, header first, the first setting at startMs (in December
// 2026). After each setting the clock is off by its jitter; the PC clock then
// gains the drift until the next one. The correction is a whole number of ms.
std::string Generate(const Clock& clock, std::int64_t startMs = kStartMs);

}  // namespace test
