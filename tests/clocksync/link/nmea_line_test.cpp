// What a line of the receiver's output is: the one rule the link, the
// diagnostics' watch and TockwiseCheck frame the bytes by.
#include "clocksync/link/nmea_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kLong(kSentenceMax, 'x');

struct LineRow {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;  // each text up to its first zero byte
};

const LineRow kLines[] = {
    {"CR LF", "$GPGGA,1*00\r\n", {"GPGGA,1*00"}},
    {"LF only", "$GPGGA,1*00\n", {"GPGGA,1*00"}},
    {"CR CR LF", "$GPGGA,1*00\r\r\n", {"GPGGA,1*00"}},
    {"a carriage return inside the line is kept", "$A\rB\r\r\n", {"A\rB"}},
    {"bytes before the $ are skipped", "x\n\r$A*1\r\n", {"A*1"}},
    {"a $ inside a line is kept: one line up to the line feed",
     "$GPG\xF3$GPRMC,2\r\n",
     {"GPG\xF3$GPRMC,2"}},
    {"two lines", "$A\r\n$B\r\n", {"A", "B"}},
    {"a line feed without $ ends nothing", "\n\n$A\n", {"A"}},
    {"$ and line feed", "$\r\n", {""}},
    {"a zero byte ends the text", std::string("$A\0B\r\n", 6), {"A"}},
    {"the longest line", "$" + kLong + "\n", {kLong}},
    {"the longest line and CR CR LF", "$" + kLong + "\r\r\n", {kLong}},
    {"a line too long: its first 1022 characters, then the next line",
     "$" + kLong + "yyy\r\n$A\r\n",
     {kLong, "A"}},
    {"a line cut past 1023 characters: its first 1022 as they came, carriage returns too",
     "$" + kLong.substr(2) + "\r\r\r\r\n",
     {kLong.substr(2) + "\r\r"}},
    {"a carriage return that turns out to be inside, at the limit",
     "$" + kLong.substr(1) + "\ry\r\n",
     {kLong.substr(1) + "\r"}},
    {"a line still arriving is no line", "$A*00\r", {}},
};

TEST(NmeaLine, LinesOfTheStream) {
  for (const LineRow& row : kLines) {
    SCOPED_TRACE(row.name);
    NmeaLine line{};
    std::vector<std::string> lines;
    for (char byte : row.bytes) {
      if (CollectNmeaByte(line, byte)) lines.push_back(line.text);
    }
    EXPECT_EQ(lines, row.lines);
  }
}

}  // namespace
