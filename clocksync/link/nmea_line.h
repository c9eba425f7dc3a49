// What a line of the receiver's NMEA 0183 output is, for every reader of it:
// the link that sets the clock, the diagnostics' watch and TockwiseCheck. A
// line is a "$" and the bytes after it up to the line feed. Once a line has
// begun, only the line feed has a meaning: a "$" inside it is kept like any
// other byte, so a sentence cut short and spliced to the next is one line
// (with a wrong checksum), for the watch and the check just as for the link
// that sets the clock. A zero byte is kept (the text then ends there for
// every check). The text is what follows the "$" less the carriage returns
// right before the line feed; only its first kSentenceMax characters count,
// so a longer line is judged by them.
#pragma once

#include <cstddef>

// The longest sentence text a reader takes (NMEA 0183 allows 79 characters
// after "$"; high-precision receivers send longer GGAs).
constexpr std::size_t kSentenceMax = 1022;

// Characters a line keeps: the longest text and its line end's carriage
// return. Bytes beyond them until the line feed are thrown away.
constexpr std::size_t kLineKept = kSentenceMax + 1;

struct NmeaLine {
  bool collecting;  // its "$" has come
  bool cut;         // bytes beyond the kLineKept-th were thrown away
  std::size_t count;
  char text[kLineKept + 1];
};

// Begins a line: its "$" has come.
void StartNmeaLine(NmeaLine& line);

// What AddNmeaLineByte does with the line feed, and with any byte once
// kLineKept characters are kept.
bool AddUncommonNmeaByte(NmeaLine& line, char byte);

// Takes one byte of a line after its "$" (another "$" is text like any
// other). True when it was the line feed: the line is finished, its text
// zero-terminated in line.text and line.count its length. Every reader calls
// this for every byte, so the common byte (any but the line feed while there
// is room) is kept here without a call.
inline bool AddNmeaLineByte(NmeaLine& line, char byte) {
  if (byte != '\n' && line.count < kLineKept) {
    line.text[line.count++] = byte;
    return false;
  }
  return AddUncommonNmeaByte(line, byte);
}

// Takes one byte of the stream: bytes before a "$" are skipped, the "$"
// begins a line, then the line is collected up to its line feed. True when a
// line was finished.
inline bool CollectNmeaByte(NmeaLine& line, char byte) {
  if (line.collecting) return AddNmeaLineByte(line, byte);
  if (byte == '$') StartNmeaLine(line);
  return false;
}
