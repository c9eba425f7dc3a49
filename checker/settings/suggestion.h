// The Tockwise.ini lines for a receiver found: its port and speed, and the
// talkers, fix qualities and delay where what the file holds (or, without a
// file, the defaults) would not serve.
#pragma once

#include <cstdint>

#include "checker/search/delay_stats.h"
#include "checker/search/offset_choice.h"
#include "checker/search/tally.h"
#include "checker/settings/ini_file.h"

struct Suggestion {
  int port;
  std::uint32_t baud;
  char talkers[kGgaTalkerSlots * 3];  // "GN,GP"
  char fixes[kFixSlots * kFixSize];   // "1,2,4,5"
  char leftOut[kGgaTalkerSlots * 3];  // talkers whose time is far from the others'
  bool portNeeded;
  bool baudNeeded;
  bool talkersNeeded;
  bool fixesNeeded;
  bool clockOff;  // every talker's time far from the PC clock: no offset to give
  bool offsetNeeded;
  bool fractions;
  bool waitsForFix;       // GGAs but none with a fix yet: the port and speed only
  OffsetFigures figures;  // the delay by the PC clock and after the burst's first byte
  OffsetChoice offset;
  ClockReference server;       // known: the delays by an NTP server's clock
  const char* against;         // the Tockwise.ini compared with; null: the defaults
  std::int32_t offsetInForce;  // its GPSTimeOffsetMs
};

// False when the listen saw no GGA with a fix and a time: nothing there can
// set the clock. offline: the PC has no other time source (--offline).
// `there` must outlive the suggestion.
bool SuggestSettings(const Tally& tally, int port, std::uint32_t baud, const IniSettings& there,
                     bool offline, Suggestion& suggestion);

// The port and speed of a receiver whose GGAs have no fix yet: its delay
// waits for one, but the file can name the receiver already.
void SuggestPortAndSpeed(int port, std::uint32_t baud, const IniSettings& there,
                         Suggestion& suggestion);

// True when some line must change in the file compared with.
bool SuggestsChanges(const Suggestion& suggestion);

void PrintSuggestion(const Suggestion& suggestion);
