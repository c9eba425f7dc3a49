// What the receiver sends, watched for the diagnostics: its bytes are framed
// on their own ("$" to line feed) and each line is classed as an NMEA
// sentence (right checksum), a GGA of a selected talker or of another one,
// and by its fix quality. Nothing here touches the link or the clock.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kWatchTalkers = 8;
constexpr std::size_t kWatchLineSize = 96;  // the longest sentence is 82 characters

// Items seen, each at most two characters and the zero, in the order first seen.
struct WatchList {
  int count;
  char items[kWatchTalkers][3];
};

struct ReceiverWatch {
  // The line being collected after its "$"; a line too long for it is no
  // sentence.
  bool collecting;
  bool tooLong;
  std::size_t length;
  char line[kWatchLineSize];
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
