// The printed line of the burst's timing, beside the delay by the PC clock.
#pragma once

#include <cstdint>

#include "checker/search/tally.h"

// listenedMs: how long the port was listened to, for the advice to listen
// longer when too few bursts were timed.
void PrintBurstDelays(const Tally& tally, std::uint32_t listenedMs);
