// The GPSFixQualities to suggest: what the file accepts already, joined with
// the advisable qualities the receiver was seen with.
#pragma once

#include <cstddef>

#include "checker/search/tally.h"
#include "clocksync/settings/receiver_settings.h"

// The list, rising, of `inForce`'s qualities and the advisable ones the
// talkers in `mask` sent; quality 1 too when 2 (SBAS) was seen, so that the
// clock is still set when the receiver leaves SBAS coverage. The seen ones
// come first when the list would pass kFixSlots.
void SuggestFixQualities(const Tally& tally, unsigned mask, const ReceiverSettings& inForce,
                         char* text, std::size_t size);
