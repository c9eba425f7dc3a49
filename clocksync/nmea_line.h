// What a line of the receiver's NMEA 0183 output is, for every reader of it:
// the link that sets the clock, the diagnostics' watch and TockwiseCheck. A
// line is a "$" and the bytes after it up to the line feed. A "$" starts a
// line afresh wherever it comes: no sentence holds one, and receivers do cut
// a sentence short and go on with the next, whose text is whole. A zero byte
// is kept (the text then ends there for every check). The text is what
// follows the "$" less the carriage returns right before the line feed; only
// its first kSentenceMax characters count, so a longer line is judged by them.
#pragma once

#include <cstddef>

// The longest sentence text a reader takes (NMEA 0183 allows 79 characters
// after "$"; high-precision receivers send longer GGAs).
constexpr std::size_t kSentenceMax = 1022;

struct NmeaLine {
  bool collecting;  // its "$" has come
  std::size_t count;
  // Carriage returns not yet kept: those of the line end, unless a byte
  // other than the line feed follows them.
  std::size_t returns;
  char text[kSentenceMax + 1];
};

// Begins a line: its "$" has come.
void StartNmeaLine(NmeaLine& line);

// What AddNmeaLineByte does with a byte that is not plain text: a "$", the
// line end, a carriage return, or any byte once carriage returns wait or the
// text is full.
bool AddUncommonNmeaByte(NmeaLine& line, char byte);

// Takes one byte of a line after its "$" (another "$" starts it afresh).
// True when it was the line feed: the line is finished, its text
// zero-terminated in line.text. Every reader calls this for every byte, so
// the common byte (anything above "$": digits, letters, commas) is kept here
// without a call.
inline bool AddNmeaLineByte(NmeaLine& line, char byte) {
  if (static_cast<unsigned char>(byte) > '$' && line.returns == 0 && line.count < kSentenceMax) {
    line.text[line.count++] = byte;
    return false;
  }
  return AddUncommonNmeaByte(line, byte);
}

// Takes one byte of the stream: bytes before a "$" are skipped, then the
// line is collected. True when a line was finished.
inline bool CollectNmeaByte(NmeaLine& line, char byte) {
  return (line.collecting || byte == '$') && AddNmeaLineByte(line, byte);
}
