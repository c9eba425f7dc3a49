// What the spread of the GGAs' delay by the PC clock says: how much a setting
// scatters, and where it has a known cause, what to do about it.
#pragma once

#include "checker/search/delay_stats.h"

// A spread about this size is what a USB-serial adapter's latency timer makes
// (it passes bytes on every 16 ms by default): ten GGAs falling anywhere in
// its window spread by 12 to 16 ms, a little more with the receiver's own
// jitter. A plain serial port spreads by a few ms.
constexpr std::int32_t kLatencySpreadLowMs = 12;
constexpr std::int32_t kLatencySpreadHighMs = 40;
constexpr std::int32_t kWideSpreadMs = 200;

void PrintSpreadVerdict(const DelayStats& pcDelay);
