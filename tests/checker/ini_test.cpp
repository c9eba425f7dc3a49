// TockwiseCheck against the Tockwise.ini there is: what it prints is what
// must change in that file (without a file: against the defaults, as
// before), and --write puts exactly that into the file in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "checker/run_check.h"
#include "platform/files.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_serial.h"
#include "platform/sim/sim_time_rights.h"

namespace {

constexpr char kIni[] = "C:\\Tockwise\\Tockwise.ini";
constexpr char kCopy[] = "C:\\Tockwise\\Tockwise.ini.bak";
constexpr char kProgram[] = "C:\\Tockwise\\TockwiseCheck.exe";
constexpr char kElsewhere[] = "D:\\Tools\\TockwiseCheck.exe";
constexpr int kFeedSeconds = 60;

std::string Sentence(const std::string& body) {
  unsigned sum = 0;
  for (unsigned char ch : body) sum ^= ch;
  char digits[4];
  std::snprintf(digits, sizeof digits, "%02X", sum);
  return "$" + body + "*" + digits + "\r\n";
}

// A receiver at 9600 bd sending one GGA of this talker a second, of this fix
// quality, its line feed 450 ms after the second it carries (the PC clock
// starts at noon).
void AddReceiver(int port, const char* talker, const char* fix = "1") {
  sim::add_serial_port(port);
  sim::set_sender_baud(port, 9600);
  const std::uint64_t byteUs = sim::byte_time_us(9600);
  for (int second = 0; second < kFeedSeconds; ++second) {
    char body[96];
    std::snprintf(body, sizeof body,
                  "%sGGA,1200%02d.00,4807.038,N,01131.000,E,%s,08,0.9,545.4,M,,,,", talker, second,
                  fix);
    const std::string line = Sentence(body);
    const std::uint64_t lineFeedUs = second * 1000000ull + 450000ull;
    sim::feed_bytes(port, line, lineFeedUs - (line.size() - 1) * byteUs, byteUs);
  }
}

struct Outcome {
  int code;
  std::string printed;
};

// TockwiseCheck.exe in C:\Tockwise, with a Tockwise.ini of this text there
// (none for nullptr) and a GN receiver on COM4; the writer fails with error 5
// after keysWritten keys, when given.
Outcome Check(const char* ini, std::vector<const char*> arguments, bool secondReceiver = false,
              const char* program = kProgram, bool readOnly = false, bool held = false,
              const char* fix = "1", int keysWritten = -1) {
  sim::reset();
  sim::make_directory("C:\\Tockwise");
  sim::set_program_path(program);
  sim::set_current_directory("C:\\Tockwise");
  if (ini != nullptr) sim::write_whole_file(kIni, ini);
  if (ini != nullptr && readOnly) sim::set_read_only(kIni, true);
  const platform::Handle holder =
      held ? sim::open_as_other_process(kIni, platform::kGenericRead, 0) : platform::kInvalidHandle;
  AddReceiver(4, "GN", fix);
  if (secondReceiver) AddReceiver(6, "GP");
  sim::set_set_time_privilege(true);
  if (keysWritten >= 0) sim::fail_profile_writes_after(keysWritten, 5);
  std::vector<char*> argv{const_cast<char*>("TockwiseCheck.exe"), const_cast<char*>("--seconds"),
                          const_cast<char*>("3")};
  for (const char* argument : arguments) argv.push_back(const_cast<char*>(argument));
  const int code = RunCheck(static_cast<int>(argv.size()), argv.data());
  if (held) platform::close_handle(holder);
  return Outcome{code, sim::stdout_text()};
}

// Each piece after the one before it.
void ExpectInOrder(const std::string& printed, const std::vector<const char*>& pieces) {
  std::size_t from = 0;
  for (const char* piece : pieces) {
    const std::size_t at = printed.find(piece, from);
    EXPECT_NE(at, std::string::npos) << "missing, or out of order: " << piece << "\n" << printed;
    if (at != std::string::npos) from = at;
  }
}

void ExpectNone(const std::string& printed, const std::vector<const char*>& pieces) {
  for (const char* piece : pieces) {
    EXPECT_EQ(printed.find(piece), std::string::npos) << "unexpected: " << piece << "\n" << printed;
  }
}

constexpr char kSample[] =
    "; Settings of Tockwise\r\n[Tockwise]\r\nLogPath=\r\nGPSComPort=1\r\nGPSBaudRate=4800\r\n"
    "GPSTSyncInterval=60\r\nGPSTalkers=GP\r\nGPSFixQualities=1\r\nGPSTimeOffsetMs=1000\r\n";

struct CompareRow {
  const char* name;
  const char* ini;  // nullptr: no file
  std::vector<const char*> arguments;
  std::vector<const char*> expected;
  std::vector<const char*> absent;
  const char* program = kProgram;
};

// clang-format off
const CompareRow kCompare[] = {
    {"no file: against the defaults, every line as before", nullptr, {},
     {"For Tockwise.ini, section [Tockwise], the receiver on COM4:\n  GPSComPort=4\n"
      "  GPSBaudRate=9600\n  GPSTalkers=GN\n  GPSTimeOffsetMs=450\n"},
     {"To change", "already holds"}},
    {"the sample's defaults: every line must change", kSample, {},
     {"To change in C:\\Tockwise\\Tockwise.ini, section [Tockwise], for the receiver on COM4:\n"
      "  GPSComPort=4\n  GPSBaudRate=9600\n  GPSTalkers=GN\n  GPSTimeOffsetMs=450\n"},
     {"GPSFixQualities="}},
    {"a file already right", "[Tockwise]\r\nGPSComPort=4\r\nGPSBaudRate=9600\r\nGPSTalkers=GN\r\n"
     "GPSTimeOffsetMs=460\r\n", {},
     {"C:\\Tockwise\\Tockwise.ini already holds the settings for the receiver on COM4.\n",
      "The delay is within 20 ms of GPSTimeOffsetMs=460 in Tockwise.ini.\n"},
     {"  GPS", "of the default"}},
    {"a stale offset and a talker too many", "[Tockwise]\r\nGPSComPort=4\r\nGPSBaudRate=9600\r\n"
     "GPSTalkers=GP,GN\r\nGPSTimeOffsetMs=1000\r\n", {},
     {"for the receiver on COM4:\n  GPSTalkers=GN\n  GPSTimeOffsetMs=450\n"},
     {"GPSComPort=", "GPSBaudRate="}},
    {"written otherwise but the same, more qualities accepted", "[tockwise]\r\n gpscomport = 4\r\n"
     "GPSBaudRate=9600 bd\r\nGPSTalkers= gn \r\nGPSFixQualities=1, 2\r\nGPSTimeOffsetMs=+440\r\n",
     {}, {"already holds the settings"}, {"  GPS"}},
    {"a value Tockwise refuses must change though its default would serve",
     "[Tockwise]\r\nGPSComPort=4\r\nGPSBaudRate=9600\r\nGPSTalkers=GN\r\nGPSFixQualities=none\r\n"
     "GPSTimeOffsetMs=450\r\n", {},
     {"for the receiver on COM4:\n  GPSFixQualities=1\n"}, {"  GPSTalkers=", "  GPSTimeOffsetMs="}},
    {"a key given twice: the first counts", "[Tockwise]\r\nGPSComPort=4\r\nGPSBaudRate=9600\r\n"
     "GPSTalkers=GP\r\nGPSTimeOffsetMs=450\r\nGPSTalkers=GN\r\n", {},
     {"for the receiver on COM4:\n  GPSTalkers=GN\n"}, {"  GPSTimeOffsetMs="}},
    {"run from elsewhere: no file beside it, the defaults", kSample, {},
     {"For Tockwise.ini, section [Tockwise], the receiver on COM4:\n  GPSComPort=4\n"}, {},
     kElsewhere},
    {"run from elsewhere, --ini names the file", kSample, {"--ini", kIni},
     {"To change in C:\\Tockwise\\Tockwise.ini, section [Tockwise], for the receiver on "
      "COM4:\n  GPSComPort=4\n"}, {}, kElsewhere},
    {"--ini names a file in the current folder, not the Windows one", kSample,
     {"--ini", "Tockwise.ini"},
     {"To change in C:\\Tockwise\\Tockwise.ini, section [Tockwise], for the receiver on "
      "COM4:\n  GPSComPort=4\n"}, {}, kElsewhere},
    {"--ini names a file not there: the defaults", kSample, {"--ini", "C:\\Tockwise\\Other.ini"},
     {"For Tockwise.ini, section [Tockwise], the receiver on COM4:\n  GPSComPort=4\n"}, {}},
};
// clang-format on

TEST(CheckerIni, PrintsWhatMustChangeInTheFileThereIs) {
  for (const CompareRow& row : kCompare) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = Check(row.ini, row.arguments, false, row.program);
    EXPECT_EQ(outcome.code, 0) << outcome.printed;
    ExpectInOrder(outcome.printed, row.expected);
    ExpectNone(outcome.printed, row.absent);
    EXPECT_FALSE(sim::file_exists(kCopy));
    if (row.ini != nullptr) {
      EXPECT_EQ(sim::read_whole_file(kIni), row.ini) << "only read";
    }
  }
}

struct WriteRow {
  const char* name;
  const char* ini;  // nullptr: no file
  bool readOnly;
  bool secondReceiver;
  int exitCode;
  std::vector<const char*> printed;
  const char* written;  // the file afterwards; nullptr: as it was
  bool held = false;    // another program holds the file open, sharing nothing
};

constexpr char kMine[] =
    "; my settings\r\n[Tockwise]\r\n; the receiver\r\nGPSComPort=1\r\nGPSBaudRate=4800\r\n"
    "GPSTSyncInterval=15\r\nGPSTalkers=GP\r\nGPSTalkers=GL\r\n\r\n[Notes]\r\nGPSComPort=7\r\n";
constexpr char kRight[] =
    "[Tockwise]\r\nGPSComPort=4\r\nGPSBaudRate=9600\r\nGPSTalkers=GN\r\nGPSTimeOffsetMs=450\r\n";

// clang-format off
const WriteRow kWrites[] = {
    {"in place: comments, other keys and sections kept, the first of two keys replaced", kMine,
     false, false, 0,
     {"  GPSComPort=4\n  GPSBaudRate=9600\n  GPSTalkers=GN\n  GPSTimeOffsetMs=450\n",
      "\nWritten into C:\\Tockwise\\Tockwise.ini; the old file is kept as "
      "C:\\Tockwise\\Tockwise.ini.bak.\n\nTockwise will warn about these lines at its start; "
      "change them by hand:\n  Tockwise.ini: GPSTalkers is given twice; the first, GN, counts\n"
      "Tockwise reads Tockwise.ini only at its start: restart it, or its service"},
     "; my settings\r\n[Tockwise]\r\n; the receiver\r\nGPSComPort=4\r\nGPSBaudRate=9600\r\n"
     "GPSTSyncInterval=15\r\nGPSTalkers=GN\r\nGPSTalkers=GL\r\nGPSTimeOffsetMs=450\r\n\r\n"
     "[Notes]\r\nGPSComPort=7\r\n"},
    {"lines Tockwise would warn about: a number that is none rewritten, the rest named",
     "[Tockwise]\r\nGPSComPort=COM4\r\nGPSBaudRate=9600\r\nGPSTalkers=GN\r\n"
     "GPSTimeOfsetMs=450\r\nGPSTSyncInterval=sixty\r\n", false, false, 0,
     {"for the receiver on COM4:\n  GPSComPort=4\n  GPSTimeOffsetMs=450\n",
      "; the old file is kept as C:\\Tockwise\\Tockwise.ini.bak.\n\n"
      "Tockwise will warn about these lines at its start; change them by hand:\n"
      "  Tockwise.ini: GPSTimeOfsetMs is not a key Tockwise reads; did you mean GPSTimeOffsetMs? "
      "The line is ignored\n"
      "  Tockwise.ini: GPSTSyncInterval \"sixty\" is not a whole number of minutes from 0 to "
      "71582; using 60\n"
      "Tockwise reads Tockwise.ini only at its start"},
     "[Tockwise]\r\nGPSComPort=4\r\nGPSBaudRate=9600\r\nGPSTalkers=GN\r\n"
     "GPSTimeOfsetMs=450\r\nGPSTSyncInterval=sixty\r\nGPSTimeOffsetMs=450\r\n"},
    {"nothing to change, a key given twice named", "[Tockwise]\r\nGPSComPort=4\r\n"
     "GPSBaudRate=9600\r\nGPSTalkers=GN\r\nGPSTimeOffsetMs=450\r\nGPSComPort=3\r\n",
     false, false, 0,
     {"\nNothing to write: C:\\Tockwise\\Tockwise.ini already holds these settings.\n\n"
      "Tockwise will warn about these lines at its start; change them by hand:\n"
      "  Tockwise.ini: GPSComPort is given twice; the first, COM4, counts\n"},
     nullptr},
    {"nothing to change: the file left alone, no warning", kRight, false, false, 0,
     {"\nNothing to write: C:\\Tockwise\\Tockwise.ini already holds these settings.\n"}, nullptr},
    {"no right to write: a clear refusal, nothing changed", kMine, true, false, 3,
     {"\nTockwiseCheck cannot change C:\\Tockwise\\Tockwise.ini (error 5): nothing was "
      "written.\nRun it from a console started as administrator (error 5: no right to write),"},
     nullptr},
    {"held open by another program: refused, nothing changed", kMine, false, false, 3,
     {"\nTockwiseCheck cannot change C:\\Tockwise\\Tockwise.ini (error 32): nothing was "
      "written.\n"},
     nullptr, true},
    {"two receivers: the one to use is not guessed", kMine, false, true, 3,
     {"\n--write needs one receiver, and TockwiseCheck found 2: run it again with\n"
      "--port N --write"},
     nullptr},
};
// clang-format on

TEST(CheckerIni, WritesTheChangesInPlaceOrSaysWhyNot) {
  for (const WriteRow& row : kWrites) {
    SCOPED_TRACE(row.name);
    const Outcome outcome =
        Check(row.ini, {"--write"}, row.secondReceiver, kProgram, row.readOnly, row.held);
    EXPECT_EQ(outcome.code, row.exitCode) << outcome.printed;
    ExpectInOrder(outcome.printed, row.printed);
    const bool warns = std::any_of(row.printed.begin(), row.printed.end(), [](const char* piece) {
      return std::strstr(piece, "Tockwise will warn") != nullptr;
    });
    if (!warns) ExpectNone(outcome.printed, {"Tockwise will warn"});
    const bool changed = row.written != nullptr && (row.ini == nullptr || row.written != row.ini);
    const char* expected = row.written != nullptr ? row.written : row.ini;
    EXPECT_EQ(sim::read_whole_file(kIni), expected != nullptr ? expected : "");
    EXPECT_EQ(sim::file_exists(kCopy), changed && row.ini != nullptr);
    EXPECT_EQ(sim::read_whole_file(kCopy), changed && row.ini != nullptr ? row.ini : "");
    if (!changed) continue;
    // Read again, the file now holds what the receiver needs.
    const std::string written = sim::read_whole_file(kIni);
    EXPECT_NE(
        Check(written.c_str(), {}).printed.find("already holds the settings for the receiver"),
        std::string::npos);
  }
}

// --write keeps the qualities the file accepts and adds the advisable ones
// seen; quality 2 (SBAS) brings 1 with it, for when the receiver leaves SBAS
// coverage. The line printed is the line written.
TEST(CheckerIni, WriteJoinsTheFileFixQualitiesWithTheSeen) {
  const std::string head = "[Tockwise]\r\nGPSComPort=4\r\nGPSBaudRate=9600\r\nGPSTalkers=GN\r\n";
  const std::string tail = "GPSTimeOffsetMs=450\r\n";
  struct Row {
    const char* name;
    const char* fileLine;  // the file's GPSFixQualities line; "" for none
    const char* seen;
    const char* suggested;  // nullptr: the file already serves
  } rows[] = {
      {"ordinary and RTK kept beside SBAS", "GPSFixQualities=1,4,5\r\n", "2", "1,2,4,5"},
      {"SBAS alone, no key: 1 with it", "", "2", "1,2"},
      {"SBAS alone accepted: 1 added", "GPSFixQualities=2\r\n", "2", "1,2"},
      {"a quality of the user's own kept", "GPSFixQualities=7\r\n", "1", "1,7"},
      {"RTK seen, the file's written otherwise", "GPSFixQualities= 2, 1 \r\n", "4", "1,2,4"},
      {"a refused value: the seen ones", "GPSFixQualities=none\r\n", "2", "1,2"},
      {"ordinary seen, the file accepts it", "GPSFixQualities=1,4,5\r\n", "1", nullptr},
      {"12 is not 1: nothing advised", "GPSFixQualities=1\r\n", "12", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string ini = head + row.fileLine + tail;
    const Outcome outcome =
        Check(ini.c_str(), {"--write"}, false, kProgram, false, false, row.seen);
    if (row.suggested == nullptr) {
      EXPECT_EQ(outcome.printed.find("GPSFixQualities="), std::string::npos) << outcome.printed;
      EXPECT_EQ(sim::read_whole_file(kIni), ini);
      continue;
    }
    EXPECT_EQ(outcome.code, 0) << outcome.printed;
    const std::string line = std::string("GPSFixQualities=") + row.suggested;
    EXPECT_NE(outcome.printed.find("\n  " + line + "\n"), std::string::npos) << outcome.printed;
    const std::string written = sim::read_whole_file(kIni);
    const std::string kept =
        row.fileLine[0] != '\0' ? head + line + "\r\n" + tail : head + tail + line + "\r\n";
    EXPECT_EQ(written, kept);
  }
}

// A receiver without a fix yet: --write puts its port and speed into the
// file, the delay waits for the fix, and the exit code says so (4).
TEST(CheckerIni, WriteWithoutAFixNamesThePortAndSpeed) {
  const Outcome outcome = Check(kMine, {"--write"}, false, kProgram, false, false, "0");
  EXPECT_EQ(outcome.code, 4) << outcome.printed;
  ExpectInOrder(outcome.printed, {"for the receiver on COM4:\n  GPSComPort=4\n  GPSBaudRate=9600\n",
                                  "The receiver on COM4 has no fix yet",
                                  "\nWritten into C:\\Tockwise\\Tockwise.ini"});
  ExpectNone(outcome.printed, {"No usable receiver", "GPSTimeOffsetMs=", "GPSTalkers="});
  EXPECT_EQ(
      sim::read_whole_file(kIni),
      "; my settings\r\n[Tockwise]\r\n; the receiver\r\nGPSComPort=4\r\nGPSBaudRate=9600\r\n"
      "GPSTSyncInterval=15\r\nGPSTalkers=GP\r\nGPSTalkers=GL\r\n\r\n[Notes]\r\nGPSComPort=7\r\n");
  const Outcome readOnly = Check(kMine, {"--write"}, false, kProgram, true, false, "0");
  EXPECT_EQ(readOnly.code, 3) << readOnly.printed;
}

// The release's Tockwise.ini.sample as the zip carries it: the version put
// in, CR LF line ends.
std::string ReleasedSample() {
  std::ifstream file(TOCKWISE_INI_SAMPLE, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string mark = "@PROJECT_VERSION@";
  for (std::size_t at; (at = text.find(mark)) != std::string::npos;) {
    text.replace(at, mark.size(), TOCKWISE_VERSION);
  }
  std::string lines;
  for (char ch : text) lines += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  return lines;
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// Without a Tockwise.ini, --write starts from the sample, every key with its
// comment (Statistics on), and changes the measured keys where they stand:
// the file a user is told to change where its keys stand.
TEST(CheckerIni, WriteWithoutAFileStartsFromTheSample) {
  std::string expected = ReleasedSample();
  ASSERT_NE(expected.find("\r\nStatistics=1\r\n"), std::string::npos);
  const Outcome outcome = Check(nullptr, {"--write"});
  EXPECT_EQ(outcome.code, 0) << outcome.printed;
  ExpectInOrder(outcome.printed, {"\nWritten into C:\\Tockwise\\Tockwise.ini, a new file.\n"
                                  "Tockwise reads Tockwise.ini only at its start"});
  Replace(expected, "\r\nGPSComPort=1\r\n", "\r\nGPSComPort=4\r\n");
  Replace(expected, "\r\nGPSBaudRate=4800\r\n", "\r\nGPSBaudRate=9600\r\n");
  Replace(expected, "\r\nGPSTalkers=GP\r\n", "\r\nGPSTalkers=GN\r\n");
  Replace(expected, "\r\nGPSTimeOffsetMs=1000\r\n", "\r\nGPSTimeOffsetMs=450\r\n");
  EXPECT_EQ(sim::read_whole_file(kIni), expected);
  EXPECT_FALSE(sim::file_exists(kCopy));
}

// A write that fails after the first key leaves the file changed in part:
// TockwiseCheck says what each key gives now and what to do, and exits 3.
TEST(CheckerIni, WriteFailingHalfWaySaysWhatTheFileGivesNow) {
  struct Row {
    const char* name;
    const char* ini;  // nullptr: no file
    std::vector<const char*> printed;
  } rows[] = {
      {"the old file, copied first",
       kMine,
       {"\nTockwiseCheck could not write GPSBaudRate into C:\\Tockwise\\Tockwise.ini (error 5): "
        "the file is changed only\nin part. It now gives:\n  GPSComPort=4\n"
        "  GPSBaudRate=4800 (measured: 9600)\n  GPSTalkers=GP (measured: GN)\n"
        "  GPSTimeOffsetMs: not in the file (measured: 450)\n"
        "Put the measured values in by hand",
        "and run TockwiseCheck --write again.\n"
        "The file as it was before is C:\\Tockwise\\Tockwise.ini.bak.\n"}},
      {"a new file, from the sample",
       nullptr,
       {"\nTockwiseCheck could not write GPSBaudRate into C:\\Tockwise\\Tockwise.ini (error 5): "
        "the file is changed only\nin part. It now gives:\n  GPSComPort=4\n"
        "  GPSBaudRate=4800 (measured: 9600)\n  GPSTalkers=GP (measured: GN)\n"
        "  GPSTimeOffsetMs=1000 (measured: 450)\n",
        "and run TockwiseCheck --write again.\n"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = Check(row.ini, {"--write"}, false, kProgram, false, false, "1", 1);
    EXPECT_EQ(outcome.code, 3) << outcome.printed;
    ExpectInOrder(outcome.printed, row.printed);
    ExpectNone(outcome.printed, {"the old file is kept as", "Written into", "nothing was written"});
    if (row.ini == nullptr) ExpectNone(outcome.printed, {".bak"});
  }
}

}  // namespace
