// What the receiver sends, watched for the diagnostics: its bytes are framed
// into lines by the link's own rule (nmea_line), apart from the link, and
// each line is classed as an NMEA sentence (right checksum), a GGA of a
// selected talker or of another one, and by its fix quality. Nothing here
// touches the link or the clock.
#pragma once

#include <cstdint>

#include "clocksync/link/nmea_line.h"

constexpr int kWatchTalkers = 8;

// Items seen, each at most two characters and the zero, in the order first seen.
struct WatchList {
  int count;
  char items[kWatchTalkers][3];
};

struct ReceiverWatch {
  NmeaLine line;  // the line being collected
  // What arrived since the diagnostics last looked.
  bool byteSeen;
  bool sentenceSeen;
  bool ggaSeen;  // a selected talker's GGA with a right checksum
  bool fixSeen;  // ... whose fix quality is accepted
  // A selected talker's GGA with a wrong checksum, since a good one came.
  bool badGgaSeen;
  // GGA talkers seen that are not selected, since a selected GGA came; fix
  // qualities seen that are not accepted, since an accepted one came.
  WatchList otherTalkers;
  WatchList qualities;
};

void ResetWatch(ReceiverWatch& watch);
void WatchBytes(ReceiverWatch& watch, const char* bytes, std::uint32_t count);
// Forgets what arrived since the last look (the lists stay).
void ClearSeen(ReceiverWatch& watch);
