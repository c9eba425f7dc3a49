// The checksum test and the field split of NMEA 0183 sentence texts (the
// characters after "$", without the line end).
#pragma once

#include <cstddef>

constexpr std::size_t kNmeaFieldSize = 256;  // a field of at most 255 characters
using NmeaField = char[kNmeaFieldSize];

// True when the text after the first "*" is exactly the two upper-case hex
// digits of the XOR of every character before it.
bool NmeaChecksumOk(const char* text);

// Copies field `index` (fields are split at commas; the "*" ends none, so the
// last field keeps the checksum) into the slot. A field the text does not
// reach is empty; one that does not fit the slot makes the copy fail.
bool CopyNmeaField(const char* text, int index, NmeaField& slot);
