// Setting the system clock from the GGA sentences of the GPS receiver.
#pragma once

#include <cstddef>

// The longest sentence text the receiver link hands over.
constexpr std::size_t kSentenceMax = 1022;

// True when the text after the first "*" is exactly the two upper-case hex
// digits of the XOR of every character before it.
bool NmeaChecksumOk(const char* text);

// Checks one GGA sentence text (without "$" and line end) and, when it passes,
// sets the clock to its time of day plus one second, prints the setting
// message and logs it. A sentence that fails a check leaves no trace.
void SyncClockFromGga(const char* text);
