// Setting the system clock from the GGA sentences of the GPS receiver.
#pragma once

#include <cstddef>

#include "clocksync/link/nmea_fields.h"
#include "clocksync/link/nmea_line.h"

// Checks one GGA sentence text (without "$" and line end) and, when it passes
// (fix quality accepted, "1" by default), sets the clock to its time of day
// plus the receiver's delay (one second by default), prints the setting
// message with the sentence's own time and logs it. A sentence that fails a
// check leaves no trace.
void SyncClockFromGga(const char* text);
