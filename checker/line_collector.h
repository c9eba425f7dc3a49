// Assembles the receiver's bytes into NMEA lines of every sentence type.
#pragma once

#include <cstddef>

#include "clocksync/gga_sync.h"

struct LineCollector {
  bool collecting = false;
  bool cut = false;  // more than kSentenceMax characters: no sentence
  std::size_t count = 0;
  char line[kSentenceMax + 1] = {};
};

// Feeds one byte: bytes before "$" are skipped, a "$" starts a line afresh
// (a line garbled before it must not spoil the sentence after it), a line
// feed ends it. True when a line ended: its text (after "$", without the
// carriage returns before the line feed) is in collector.line.
bool CollectByte(LineCollector& collector, char byte);
