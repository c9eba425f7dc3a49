// Which property values the Windows Installer package accepts: what Tockwise
// reads for the key as meant, and nothing it would misread.
#include "packaging/msi/setting_checks.h"

#include <gtest/gtest.h>

namespace {

struct Row {
  const char* name;
  const char* property;
  const char* value;
  bool accepted;
};

constexpr Row kRows[] = {
    {"a port number", "COMPORT", "3", true},
    {"a port above 9 (opened as \\\\.\\COM12)", "COMPORT", "12", true},
    {"the port's name, read as COM0", "COMPORT", "COM3", false},
    {"port 0, which never opens", "COMPORT", "0", false},
    {"a negative port", "COMPORT", "-1", false},
    {"a port past 32 bits", "COMPORT", "4294967299", false},
    {"a speed above what a condition could compare", "BAUDRATE", "115200", true},
    {"a speed with its unit, which atoi would cut", "BAUDRATE", "9600 bd", false},
    {"speed 0", "BAUDRATE", "0", false},
    {"every sentence", "SYNCINTERVAL", "0", true},
    {"the longest interval the timer holds", "SYNCINTERVAL", "71582", true},
    {"one minute past it", "SYNCINTERVAL", "71583", false},
    {"a negative interval", "SYNCINTERVAL", "-1", false},
    {"two talkers with blanks and lower case", "TALKERS", "GP, gn", true},
    {"sixteen talkers", "TALKERS", "AA,AB,AC,AD,AE,AF,AG,AH,AI,AJ,AK,AL,AM,AN,AO,AP", true},
    {"seventeen talkers", "TALKERS", "AA,AB,AC,AD,AE,AF,AG,AH,AI,AJ,AK,AL,AM,AN,AO,AP,AQ", false},
    {"a sentence address, not a talker", "TALKERS", "GPGGA", false},
    {"three letters", "TALKERS", "GPS", false},
    {"an empty item", "TALKERS", "GP,,GN", false},
    {"two qualities", "FIXQUALITIES", "1,2", true},
    {"quality 0, no fix", "FIXQUALITIES", "0", false},
    {"three digits", "FIXQUALITIES", "100", false},
    {"a semicolon list", "FIXQUALITIES", "1;2", false},
    {"a negative offset with blanks", "TIMEOFFSETMS", " -250 ", true},
    {"the highest offset", "TIMEOFFSETMS", "5000", true},
    {"past the highest", "TIMEOFFSETMS", "5001", false},
    {"an offset in seconds", "TIMEOFFSETMS", "1.5", false},
    {"a property the package does not have", "LOGPATH", "C:\\Logs", false},
};

TEST(SettingChecks, AcceptWhatTockwiseReadsAsMeant) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(PackageAcceptsSetting(row.property, row.value), row.accepted);
  }
}

}  // namespace
