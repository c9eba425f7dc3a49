#include "clocksync/link/nmea_line.h"

void StartNmeaLine(NmeaLine& line) {
  line.collecting = true;
  line.cut = false;
  line.count = 0;
}

// Only the carriage returns right before the line feed belong to the line
// end (none, one or more); a line cut past kLineKept characters lost its end,
// and its first kSentenceMax characters count as they came.
bool AddUncommonNmeaByte(NmeaLine& line, char byte) {
  if (byte != '\n') {
    line.cut = true;
    return false;
  }
  std::size_t count = line.count;
  while (!line.cut && count > 0 && line.text[count - 1] == '\r') --count;
  if (count > kSentenceMax) count = kSentenceMax;
  line.text[count] = '\0';
  line.count = count;
  line.collecting = false;
  return true;
}
