// The printed line of the burst's timing, beside the delay by the PC clock.
#pragma once

#include "checker/search/tally.h"

void PrintBurstDelays(const Tally& tally);
