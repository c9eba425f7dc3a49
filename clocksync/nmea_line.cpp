#include "clocksync/nmea_line.h"

namespace {

void Keep(NmeaLine& line, char byte) {
  if (line.count < kSentenceMax) line.text[line.count++] = byte;
}

}  // namespace

void StartNmeaLine(NmeaLine& line) {
  line.collecting = true;
  line.count = 0;
  line.returns = 0;
}

bool AddUncommonNmeaByte(NmeaLine& line, char byte) {
  if (byte == '$') {
    StartNmeaLine(line);
    return false;
  }
  if (byte == '\n') {
    line.text[line.count] = '\0';
    line.collecting = false;
    return true;
  }
  if (byte == '\r') {
    ++line.returns;
    return false;
  }
  // The carriage returns were inside the line after all.
  for (; line.returns > 0 && line.count < kSentenceMax; --line.returns) Keep(line, '\r');
  line.returns = 0;
  Keep(line, byte);
  return false;
}
