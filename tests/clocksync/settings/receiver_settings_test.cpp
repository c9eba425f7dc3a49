// The receiver settings in Tockwise.ini (GPSTalkers, GPSFixQualities,
// GPSTimeOffsetMs): read at start by LoadConfiguration, a bad value kept at
// its default with one line on the console.
#include "clocksync/settings/receiver_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "clocksync/config.h"
#include "clocksync/settings/state.h"
#include "platform/sim/sim.h"
#include "tests/clocksync/test_support.h"

namespace {

// Every test starts with the default settings, as the program does.
void ResetReceiverSettings() {
  // Load calls sim::reset, and this hook, registered just below, puts the global settings back to
  // a value-initialised ReceiverSettings. Each row therefore starts from the defaults the rows
  // expect (GPGGA, quality 1, 1000 ms) and not from the previous row's parse.
  receiverSettings = ReceiverSettings{};
}
const sim::ResetHook receiverSettingsReset(ResetReceiverSettings);

constexpr char kInstall[] = "C:\\Tockwise";
// The log's only expected content. Its time is the clock that Load sets, 07:05:09 and 4 ms,
// written with a z suffix and CRLF.
constexpr char kStartupLine[] = "07:05:09.004z Program startup\r\n";

// Joins the first addressCount entries with commas, so the talkers GP and GN read back as
// "GPGGA,GNGGA". A count of zero gives the empty string.
std::string Addresses(const ReceiverSettings& settings) {
  std::string joined;
  for (int i = 0; i < settings.addressCount; ++i) {
    joined += (i ? "," : "") + std::string(settings.ggaAddresses[i]);
  }
  return joined;
}

// Qualities are kept as text and joined as stored, so a value written as 01 reads back as "01" and
// not as 1.
std::string Qualities(const ReceiverSettings& settings) {
  std::string joined;
  for (int i = 0; i < settings.fixCount; ++i) {
    joined += (i ? "," : "") + std::string(settings.fixQualities[i]);
  }
  return joined;
}

// The expected console line for a refused value. The rows pass the value as it should be echoed:
// blanks trimmed ("  " shows as ""), and anything long cut to 40 characters plus "...".
std::string TalkerWarning(const std::string& value) {
  return "Tockwise.ini: GPSTalkers \"" + value +
         "\" is not a list of two-letter talker IDs (at most 16); using GP\n";
}

std::string FixWarning(const std::string& value) {
  return "Tockwise.ini: GPSFixQualities \"" + value +
         "\" is not a list of fix qualities from 1 to 99 (at most 8); using 1\n";
}

std::string OffsetWarning(const std::string& value) {
  return "Tockwise.ini: GPSTimeOffsetMs \"" + value +
         "\" is not a whole number from -5000 to 5000; using 1000\n";
}

// ini holds the section's lines after [Tockwise]; nullptr means no file is written at all.
// addresses and qualities are the joined texts that Addresses and Qualities should return, and
// console is the whole expected stdout.
struct Row {
  const char* name;
  const char* ini;  // lines of the section [Tockwise]; nullptr: no file
  const char* addresses;
  const char* qualities;
  std::int32_t offsetMs;
  std::string console;
};

// Resets the simulator and program state, fixes the clock for the log line, then writes the file
// with GPSComPort=3 ahead of the row's lines. The ASSERT inside this void helper only returns from
// Load, so the caller still runs Check on whatever was loaded.
void Load(const Row& row) {
  sim::reset();
  test::ResetProgramState();
  sim::set_utc(test::Time(2024, 3, 5, 7, 5, 9, 4));
  std::snprintf(programState.installDirectory, sizeof programState.installDirectory, "%s",
                kInstall);
  sim::make_directory(kInstall);
  if (row.ini) {
    sim::write_whole_file(std::string(kInstall) + "\\Tockwise.ini",
                          std::string("[Tockwise]\r\nGPSComPort=3\r\n") + row.ini);
  }
  // Bad receiver values must not make loading fail; they only fall back to defaults with a
  // warning.
  ASSERT_TRUE(LoadConfiguration());
}

void Check(const Row& row) {
  EXPECT_EQ(Addresses(receiverSettings), row.addresses);
  EXPECT_EQ(Qualities(receiverSettings), row.qualities);
  EXPECT_EQ(receiverSettings.timeOffsetMs, row.offsetMs);
  // Exact equality: any extra or missing warning line, or a second line for one key, fails the
  // row.
  EXPECT_EQ(sim::stdout_text(), row.console);
  // Nothing of it reaches the log, and the other settings are read as ever.
  EXPECT_EQ(sim::read_whole_file(programState.logPath), kStartupLine);
  // GPSComPort=3 is expected to give portIndex 2, and no file gives 0. This shows the other keys
  // are still read when a receiver key is bad.
  EXPECT_EQ(programState.portIndex, row.ini ? 2 : 0);
}

TEST(ReceiverSettings, DefaultsWithoutTheKeys) {
  const Row rows[] = {
      {"no configuration file", nullptr, "GPGGA", "1", 1000,
       "Tockwise.ini: C:\\Tockwise\\Tockwise.ini was not found; the defaults are used\n"},
      {"section without the keys", "", "GPGGA", "1", 1000, ""},
      {"keys at their defaults", "GPSTalkers=GP\r\nGPSFixQualities=1\r\nGPSTimeOffsetMs=1000\r\n",
       "GPGGA", "1", 1000, ""},
      {"keys in another section", "[Other]\r\nGPSTalkers=GN\r\nGPSTimeOffsetMs=0\r\n", "GPGGA", "1",
       1000, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Load(row);
    Check(row);
  }
}

TEST(ReceiverSettings, Talkers) {
  // Exactly the limit of 16 items, 47 characters long, so the seventeen row's echo is cut at 40
  // characters. The .c_str() pointers taken from the two lines below stay valid while rows is
  // used, because these strings outlive it.
  const std::string sixteen = "GP,GN,GL,GA,GB,GQ,GI,BD,QZ,PQ,IN,EC,II,SD,WI,HC";
  const std::string sixteenLine = "GPSTalkers=" + sixteen + "\r\n";
  const std::string seventeenLine = "GPSTalkers=" + sixteen + ",GP\r\n";
  const Row rows[] = {
      // clang-format off
      {"one other talker", "GPSTalkers=GN\r\n", "GNGGA", "1", 1000, ""},
      {"list", "GPSTalkers=GP,GN,GL\r\n", "GPGGA,GNGGA,GLGGA", "1", 1000, ""},
      {"blanks around the items", "GPSTalkers= GP , GN,\tGL \r\n", "GPGGA,GNGGA,GLGGA", "1",
       1000, ""},
      {"lower case is made upper case", "GPSTalkers=gn,Gl\r\n", "GNGGA,GLGGA", "1", 1000, ""},
      {"in quotation marks", "GPSTalkers=\"GP,GN\"\r\n", "GPGGA,GNGGA", "1", 1000, ""},
      {"a talker twice", "GPSTalkers=GN,GN\r\n", "GNGGA,GNGGA", "1", 1000, ""},
      {"sixteen talkers", sixteenLine.c_str(),
       "GPGGA,GNGGA,GLGGA,GAGGA,GBGGA,GQGGA,GIGGA,BDGGA,QZGGA,PQGGA,INGGA,ECGGA,IIGGA,SDGGA,"
       "WIGGA,HCGGA", "1", 1000, ""},
      {"seventeen talkers", seventeenLine.c_str(), "GPGGA", "1", 1000,
       TalkerWarning(sixteen.substr(0, 40) + "...")},
      {"empty", "GPSTalkers=\r\n", "GPGGA", "1", 1000, TalkerWarning("")},
      {"only blanks", "GPSTalkers=  \r\n", "GPGGA", "1", 1000, TalkerWarning("")},
      {"three letters", "GPSTalkers=GPS\r\n", "GPGGA", "1", 1000, TalkerWarning("GPS")},
      {"one letter", "GPSTalkers=G\r\n", "GPGGA", "1", 1000, TalkerWarning("G")},
      {"a digit", "GPSTalkers=G1\r\n", "GPGGA", "1", 1000, TalkerWarning("G1")},
      {"blank inside", "GPSTalkers=G N\r\n", "GPGGA", "1", 1000, TalkerWarning("G N")},
      {"semicolons", "GPSTalkers=GP;GN\r\n", "GPGGA", "1", 1000, TalkerWarning("GP;GN")},
      {"empty item", "GPSTalkers=GP,,GN\r\n", "GPGGA", "1", 1000, TalkerWarning("GP,,GN")},
      {"comma at the end", "GPSTalkers=GN,\r\n", "GPGGA", "1", 1000, TalkerWarning("GN,")},
      // The good first item must not stay behind when a later one is bad.
      {"good item, then a bad one", "GPSTalkers=GN,GLX\r\n", "GPGGA", "1", 1000,
       TalkerWarning("GN,GLX")},
      {"the whole address", "GPSTalkers=GNGGA\r\n", "GPGGA", "1", 1000, TalkerWarning("GNGGA")},
      // clang-format on
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Load(row);
    Check(row);
  }
}

// Qualities must lie from 1 to 99, with at most 8 items. Both 0 and 00 mean no fix and are
// refused, and a sign or fraction is not a whole number here.
TEST(ReceiverSettings, FixQualities) {
  const Row rows[] = {
      // clang-format off
      {"differential too", "GPSFixQualities=1,2\r\n", "GPGGA", "1,2", 1000, ""},
      {"differential only", "GPSFixQualities=2\r\n", "GPGGA", "2", 1000, ""},
      {"blanks around the items", "GPSFixQualities= 1 ,\t2\r\n", "GPGGA", "1,2", 1000, ""},
      {"two digits kept as written", "GPSFixQualities=01,12\r\n", "GPGGA", "01,12", 1000, ""},
      {"eight values", "GPSFixQualities=1,2,3,4,5,6,7,8\r\n", "GPGGA", "1,2,3,4,5,6,7,8", 1000,
       ""},
      {"nine values", "GPSFixQualities=1,2,3,4,5,6,7,8,9\r\n", "GPGGA", "1", 1000,
       FixWarning("1,2,3,4,5,6,7,8,9")},
      {"empty", "GPSFixQualities=\r\n", "GPGGA", "1", 1000, FixWarning("")},
      {"no digits", "GPSFixQualities=DGPS\r\n", "GPGGA", "1", 1000, FixWarning("DGPS")},
      {"no fix is never accepted", "GPSFixQualities=0\r\n", "GPGGA", "1", 1000, FixWarning("0")},
      {"00 is no fix too", "GPSFixQualities=1,00\r\n", "GPGGA", "1", 1000, FixWarning("1,00")},
      {"three digits", "GPSFixQualities=100\r\n", "GPGGA", "1", 1000, FixWarning("100")},
      {"sign", "GPSFixQualities=+2\r\n", "GPGGA", "1", 1000, FixWarning("+2")},
      {"fraction", "GPSFixQualities=1.5\r\n", "GPGGA", "1", 1000, FixWarning("1.5")},
      {"good item, then a bad one", "GPSFixQualities=2,x\r\n", "GPGGA", "1", 1000,
       FixWarning("2,x")},
      {"comma at the end", "GPSFixQualities=1,\r\n", "GPGGA", "1", 1000, FixWarning("1,")},
      // clang-format on
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Load(row);
    Check(row);
  }
}

// The row "wraps to 700" uses 4294967996, which is 4294967296 + 700. A parser that overflowed a
// 32-bit value would read 700 and accept it, so the expected refusal proves that range is checked
// without wrapping.
TEST(ReceiverSettings, TimeOffset) {
  const Row rows[] = {
      // clang-format off
      {"a receiver's delay", "GPSTimeOffsetMs=350\r\n", "GPGGA", "1", 350, ""},
      {"zero", "GPSTimeOffsetMs=0\r\n", "GPGGA", "1", 0, ""},
      {"plus sign", "GPSTimeOffsetMs=+250\r\n", "GPGGA", "1", 250, ""},
      {"negative", "GPSTimeOffsetMs=-250\r\n", "GPGGA", "1", -250, ""},
      {"lowest", "GPSTimeOffsetMs=-5000\r\n", "GPGGA", "1", -5000, ""},
      {"highest", "GPSTimeOffsetMs=5000\r\n", "GPGGA", "1", 5000, ""},
      {"leading zeros", "GPSTimeOffsetMs=0700\r\n", "GPGGA", "1", 700, ""},
      {"blanks around", "GPSTimeOffsetMs= \t700 \r\n", "GPGGA", "1", 700, ""},
      {"one above", "GPSTimeOffsetMs=5001\r\n", "GPGGA", "1", 1000, OffsetWarning("5001")},
      {"one below", "GPSTimeOffsetMs=-5001\r\n", "GPGGA", "1", 1000, OffsetWarning("-5001")},
      {"far beyond 32 bits", "GPSTimeOffsetMs=99999999999999999999\r\n", "GPGGA", "1", 1000,
       OffsetWarning("99999999999999999999")},
      {"wraps to 700 in 32 bits", "GPSTimeOffsetMs=4294967996\r\n", "GPGGA", "1", 1000,
       OffsetWarning("4294967996")},
      {"empty", "GPSTimeOffsetMs=\r\n", "GPGGA", "1", 1000, OffsetWarning("")},
      {"no digits", "GPSTimeOffsetMs=soon\r\n", "GPGGA", "1", 1000, OffsetWarning("soon")},
      {"only a sign", "GPSTimeOffsetMs=-\r\n", "GPGGA", "1", 1000, OffsetWarning("-")},
      {"with a unit", "GPSTimeOffsetMs=800ms\r\n", "GPGGA", "1", 1000, OffsetWarning("800ms")},
      {"seconds with a fraction", "GPSTimeOffsetMs=0.8\r\n", "GPGGA", "1", 1000,
       OffsetWarning("0.8")},
      {"blank after the sign", "GPSTimeOffsetMs=- 5\r\n", "GPGGA", "1", 1000, OffsetWarning("- 5")},
      // clang-format on
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Load(row);
    Check(row);
  }
}

// GPSSetDate is off unless it is exactly 1; any other value but 0 is named.
TEST(ReceiverSettings, SetDate) {
  // GPSSetDate is not part of Row, so these rows carry their own expectation. Load gets a Row
  // whose other fields are defaults, and Check is skipped, so only setDate and the console are
  // compared.
  struct DateRow {
    const char* name;
    const char* ini;  // nullptr: no key
    bool setDate;
    const char* console;
  } rows[] = {
      {"no key", "", false, ""},
      {"0", "GPSSetDate=0\r\n", false, ""},
      {"1", "GPSSetDate=1\r\n", true, ""},
      {"yes", "GPSSetDate=yes\r\n", false,
       "Tockwise.ini: GPSSetDate \"yes\" is not 0 or 1; using 0\n"},
      {"empty", "GPSSetDate=\r\n", false, "Tockwise.ini: GPSSetDate \"\" is not 0 or 1; using 0\n"},
  };
  for (const DateRow& row : rows) {
    SCOPED_TRACE(row.name);
    // An empty ini string writes the section with GPSComPort only, which gives the "no key" case.
    Load(Row{row.name, row.ini, "GPGGA", "1", 1000, row.console});
    EXPECT_EQ(receiverSettings.setDate, row.setDate);
    EXPECT_EQ(sim::stdout_text(), row.console);
  }
}

// Each refused key adds exactly one warning in the order the rows list them, and a key that parses
// keeps its value even when its neighbours are refused.
TEST(ReceiverSettings, EachBadKeyGetsOneLineAndTheGoodOnesStand) {
  const Row rows[] = {
      {"all three bad", "GPSTalkers=G\r\nGPSFixQualities=0\r\nGPSTimeOffsetMs=x\r\n", "GPGGA", "1",
       1000, TalkerWarning("G") + FixWarning("0") + OffsetWarning("x")},
      {"bad talkers beside good others",
       "GPSTalkers=GPN\r\nGPSFixQualities=1,2\r\nGPSTimeOffsetMs=600\r\n", "GPGGA", "1,2", 600,
       TalkerWarning("GPN")},
      {"all three good", "GPSTalkers=GN,GP\r\nGPSFixQualities=2,1\r\nGPSTimeOffsetMs=-80\r\n",
       "GNGGA,GPGGA", "2,1", -80, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Load(row);
    Check(row);
  }
}

TEST(ReceiverSettings, LongBadValueIsShownCutAndTheLineStaysOne) {
  // 3000 bytes overflows the configuration reader's line buffer. The warning must still show the
  // value cut to 40 characters as one write, and the talkers must fall back to GPGGA.
  const std::string value(3000, 'A');  // longer than the reader's buffer
  // The temporary string behind c_str() lives until Load returns, which is as long as the Row is
  // used. Check is not called, so this Row's expected fields are not compared.
  Load(Row{"long", ("GPSTalkers=" + value + "\r\n").c_str(), "", "", 0, ""});
  EXPECT_EQ(sim::stdout_text(), TalkerWarning(value.substr(0, 40) + "..."));
  EXPECT_EQ(sim::stdout_writes(), 1);
  EXPECT_EQ(Addresses(receiverSettings), "GPGGA");
}

// The parsers leave the settings alone when they refuse a text, so a value
// read earlier (here: not the defaults) survives a bad one.
TEST(ReceiverSettings, RefusedTextChangesNothing) {
  // Three good parses first move every field off its default, so an unchanged result afterwards
  // shows a refused text left the settings alone rather than resetting them.
  ReceiverSettings settings;
  ASSERT_TRUE(ParseTalkers("GN,GL", settings));
  ASSERT_TRUE(ParseFixQualities("2", settings));
  ASSERT_TRUE(ParseTimeOffset("300", settings));
  // Each text is refused by all three parsers. "" is empty, "GN,G1" has a digit in a talker, "1,x"
  // has a non-digit item, and "9999" is over 5000 ms and over 99.
  const char* const bad[] = {"", "GN,G1", "1,x", "9999"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseTalkers(text, settings));
    EXPECT_FALSE(ParseFixQualities(text, settings));
    EXPECT_FALSE(ParseTimeOffset(text, settings));
    EXPECT_EQ(Addresses(settings), "GNGGA,GLGGA");
    EXPECT_EQ(Qualities(settings), "2");
    EXPECT_EQ(settings.timeOffsetMs, 300);
  }
}

}  // namespace
