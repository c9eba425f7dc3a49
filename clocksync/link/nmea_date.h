// The date a receiver sends beside its GGA: in RMC (with status A) and in
// ZDA, of any talker. Read by Tockwise, which compares it with the PC's and
// may set it, and by TockwiseCheck, which names a PC date that is off.
#pragma once

#include <cstdint>

constexpr std::int32_t kSecondsPerDay = 86400;

struct NmeaDate {
  int year;
  int month;
  int day;
  std::int32_t secondOfDay;  // the sentence's time of day; 86400 for a leap second
  char source[4];            // "RMC" or "ZDA"
};

// True when the text (without "$" and line end) is an RMC with status A or a
// ZDA, its checksum right and its date and time whole and in range; only
// then is the date filled. A two-digit RMC year 80 to 99 is 1980 to 1999,
// 00 to 79 is 2000 to 2079.
bool ReadNmeaDate(const char* text, NmeaDate& date);
