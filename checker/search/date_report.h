// The receiver's date against the PC's, as Tockwise judges it
// (clocksync/link/date_rule.h): one line when they are a day or more apart,
// when the receiver's date is 1024 weeks back, or when it is refused.
#pragma once

#include <cstdint>

#include "checker/search/tally.h"

// Prints nothing when the receiver sent no date, or one that agrees.
void PrintReceiverDate(const Tally& tally, std::int64_t buildDay);
