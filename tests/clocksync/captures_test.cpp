// Real receivers' output (see NMEA_CAPTURES/README.md) through the framing and
// the clock setting. The expected figures were worked out from the capture
// bytes apart from this code: frame the stream (skip to "$", collect to the
// line feed, keep 1023 characters, drop the carriage returns right before the
// line feed, cut at 1022, a zero byte ends the text), keep the texts holding
// "GPGGA", then those with a right checksum, field 6 exactly "1" and a time
// field hhmmss in range. They match the README's "good" column for every
// capture, the LF-only ones included.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "clocksync/config.h"
#include "clocksync/diagnostics/diagnostics.h"
#include "clocksync/link/framing.h"
#include "clocksync/link/receiver_date.h"
#include "clocksync/settings/state.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_serial.h"
#include "tests/clocksync/capture_replay.h"
#include "tests/clocksync/test_support.h"

namespace {

struct Capture {
  const char* file;
  int handed;  // texts holding "GPGGA"
  std::uint32_t handedPrint;
  int settings;
  const char* firstTime;  // time field of the first and last setting
  const char* lastTime;
  std::uint32_t settingsPrint;  // replay::Fingerprint of the setting texts
  std::uint32_t stepMs;         // the recorded time step
  std::uint32_t baud;           // a line rate that carries an epoch within its step
  int year, month, day, hour;   // when it was recorded, by its RMC dates (UTC)
};

const Capture kCaptures[] = {
    {"GPSmap-76S.nmea", 12, 0xC2BD612Au, 0, "", "", 0x811C9DC5u, 2000, 4800, 2011, 10, 24, 12},
    {"bt451.nmea", 17, 0x17907445u, 13, "152505.00", "143308.00", 0x30798285u, 500, 19200, 2009, 12,
     9, 14},
    {"bu353s4.nmea", 25, 0xB97D0CD8u, 25, "030719.000", "030743.000", 0xB97D0CD8u, 1000, 4800, 2014,
     12, 31, 3},
    {"bundg_zeus_9.nmea", 138, 0x79C6164Bu, 138, "094736", "094959", 0x79C6164Bu, 1000, 38400, 2018,
     8, 20, 9},
    {"ch-4711.nmea", 7, 0xC13578B1u, 0, "", "", 0x811C9DC5u, 1000, 9600, 2009, 12, 5, 13},
    {"firefly-II.nmea", 23, 0x55C8D127u, 0, "", "", 0x811C9DC5u, 1000, 4800, 2010, 7, 8, 0},
    {"garmin-10x.nmea", 14, 0x094B7D5Du, 9, "165007.000", "165049.000", 0x4B6F005Cu, 1000, 4800,
     2010, 7, 18, 16},
    {"gp-320fw-2019-04-07-coldboot.nmea", 16, 0x4969B29Au, 2, "000343.03", "000345.03", 0x21F77F65u,
     1000, 9600, 2019, 4, 7, 0},
    {"mtk-3301.nmea", 11, 0x16EE67D6u, 4, "081436.000", "081439.000", 0x902F9DB7u, 1000, 4800, 2008,
     8, 23, 8},
    {"neo-m8n.nmea", 0, 0x811C9DC5u, 0, "", "", 0x811C9DC5u, 1000, 9600, 2015, 3, 18, 17},
    {"rst39.nmea", 40, 0xBF44F5ACu, 0, "", "", 0x811C9DC5u, 100, 115200, 2014, 2, 19, 20},
    {"sirfstarv-nmea.nmea", 59, 0x9D17B9C5u, 59, "020935.000", "021033.000", 0x9D17B9C5u, 1000,
     9600, 2019, 2, 5, 2},
    {"telit-he910.nmea", 224, 0x622E0EECu, 187, "105153.71", "105459.408", 0xFC2AD512u, 1000, 4800,
     2019, 3, 12, 10},
    {"telit-pls83-w.nmea", 10, 0xF10FEFF3u, 10, "043539.00", "043548.00", 0xF10FEFF3u, 1000, 115200,
     2025, 9, 4, 4},
    {"triton400.nmea", 5, 0x1BE902D5u, 4, "030129.00", "030133.00", 0x5C9F241Eu, 1000, 4800, 2013,
     4, 1, 3},
};

std::string TimeField(const std::string& text) {
  const std::size_t start = text.find(',') + 1;
  return text.substr(start, text.find(',', start) - start);
}

// A capture file as a byte source with no notion of time: every byte counts
// as arriving when it is read, and the end of the file is a failed read.
struct FileSource {
  const std::string& bytes;
  std::size_t next;
  std::vector<std::string> handed;

  static ByteRead Read(void* self, char& byte) {
    FileSource& s = *static_cast<FileSource*>(self);
    if (s.next == s.bytes.size()) return ByteRead::kFailed;
    byte = s.bytes[s.next++];
    return ByteRead::kByte;
  }
  static bool Waiting(void*, std::uint32_t& count) {
    count = 0;
    return true;
  }
  static std::uint32_t Ticks(void*) { return 0; }
  static void Collect(void* self, const char* text) {
    static_cast<FileSource*>(self)->handed.push_back(text);
  }
};

TEST(Captures, FramedFromTheFile) {
  for (const Capture& capture : kCaptures) {
    SCOPED_TRACE(capture.file);
    const std::string bytes = replay::ReadCapture(capture.file);
    ASSERT_FALSE(bytes.empty());
    FileSource file{bytes, 0, {}};
    const ByteSource source{&file, FileSource::Read, FileSource::Waiting, FileSource::Ticks,
                            FileSource::Collect};
    ArrivalRecord arrivals{};
    ResetArrivals(arrivals);
    int calls = 0;
    while (FrameSentences(source, arrivals)) ++calls;
    EXPECT_EQ(static_cast<int>(file.handed.size()), capture.handed);
    EXPECT_EQ(replay::Fingerprint(file.handed), capture.handedPrint);
    EXPECT_GE(calls, capture.handed);  // nothing queued on entry: one line a call
  }
}

// What the diagnostics say about a capture, run through the passes: a marine
// bus whose recording goes on for 4 s without GGA (10 s with the passes run
// after it), a receiver whose GGA checksums are all wrong, one that sends
// GNGGA alone, and a cold boot whose GGAs are garbled for more than 10 s. The
// others write nothing but their settings.
std::string DiagnosticsOf(const std::string& file) {
  if (file == "gp-320fw-2019-04-07-coldboot.nmea") {
    // From 23:59:52 to 00:04:27 every GGA is cut, merged or mis-summed; the
    // one whole GGA among them (00:04:10) comes after a "$" inside a cut GSV
    // line, so the link, and the watch by the same line rule, see it as the
    // tail of a line with a wrong checksum. Nothing sets the clock then.
    // Its RMC has the right date, its ZDA the one 1024 weeks back: this
    // receiver was caught at the rollover of 2019-04-07.
    return "the GGA sentences from the receiver on COM1 have wrong checksums, for 10 s: is the "
           "line disturbed, or the line speed wrong?\n"
           "GGA sentences of GPSTalkers=GP arrive from the receiver on COM1\n"
           "the receiver's date 1999-08-22 (ZDA) is before this program was built (2008-01-01): "
           "taken as 2019-04-07, 1024 weeks later; the receiver has forgotten the GPS week\n";
  }
  if (file == "bundg_zeus_9.nmea") {
    return "the receiver on COM1 sends NMEA sentences but no GGA for 10 s: turn on its GGA "
           "sentence\n";
  }
  if (file == "firefly-II.nmea") {
    return "the GGA sentences from the receiver on COM1 have wrong checksums, for 10 s: is the "
           "line disturbed, or the line speed wrong?\n";
  }
  if (file == "neo-m8n.nmea") {
    return "the receiver on COM1 sends GNGGA only, no GGA of GPSTalkers=GP: set GPSTalkers=GN\n";
  }
  return "";
}

std::string DiagnosticLines() {
  std::string lines;
  for (const std::string& line : replay::Records(sim::stdout_text())) {
    if (line.rfind("System time synchronized at ", 0) != 0) lines += line;
  }
  return lines;
}

// Each capture on COM1 through the program's passes, with the interval at 0
// so that every good sentence sets the clock: once with each epoch at the
// line's pace, once with each epoch arriving at once.
TEST(Captures, ReplayedThroughThePort) {
  for (const Capture& capture : kCaptures) {
    for (bool paced : {true, false}) {
      SCOPED_TRACE(std::string(capture.file) + (paced ? " paced" : " at once"));
      replay::StartLinkAt(capture.baud);
      // The PC's clock as it was when the capture was recorded; a program
      // built in 2008 judges the dates.
      sim::set_utc(test::Time(capture.year, capture.month, capture.day, capture.hour, 0, 0, 0));
      ForgetReceivedDate(DayNumber(2008, 1, 1));
      StartDiagnostics(true);
      const std::uint64_t byteUs = paced ? sim::byte_time_us(capture.baud) : 0;
      const std::uint64_t endUs = replay::FeedEpochs(
          1, replay::Epochs(replay::ReadCapture(capture.file)), 1000, capture.stepMs, byteUs);
      replay::RunPasses(endUs + 4000000);

      const std::vector<std::string> set = replay::SettingTexts();
      ASSERT_EQ(static_cast<int>(set.size()), capture.settings);
      EXPECT_EQ(sim::set_time_successes(), capture.settings);
      EXPECT_EQ(replay::Fingerprint(set), capture.settingsPrint);
      EXPECT_EQ(DiagnosticLines(), DiagnosticsOf(capture.file));
      if (set.empty()) continue;
      EXPECT_EQ(TimeField(set.front()), capture.firstTime);
      EXPECT_EQ(TimeField(set.back()), capture.lastTime);
      EXPECT_EQ(sim::serial_port(1).bytesLost, 0u);
    }
  }
}

// A run as the program makes it: Tockwise.ini in C:\\Tockwise, read by
// LoadConfiguration (COM1, the capture's line rate, every good sentence
// sets the clock, and the keys given), then the capture through the port.
struct IniRun {
  std::vector<std::string> set;  // the setting texts
  std::string console;
  std::string log;
  int successes;
};

IniRun ReplayWithIni(const Capture& capture, const std::string& keys, bool paced) {
  sim::reset();
  test::ResetProgramState();
  sim::set_utc(test::Time(2024, 3, 5, 7, 5, 9, 4));
  std::snprintf(programState.installDirectory, sizeof programState.installDirectory,
                "C:\\Tockwise");
  sim::make_directory("C:\\Tockwise");
  sim::write_whole_file("C:\\Tockwise\\Tockwise.ini", "[Tockwise]\r\nGPSComPort=1\r\nGPSBaudRate=" +
                                                          std::to_string(capture.baud) +
                                                          "\r\nGPSTSyncInterval=0\r\n" + keys);
  if (!LoadConfiguration()) return IniRun{};
  sim::add_serial_port(1);
  const std::uint64_t byteUs = paced ? sim::byte_time_us(capture.baud) : 0;
  const std::uint64_t endUs = replay::FeedEpochs(
      1, replay::Epochs(replay::ReadCapture(capture.file)), 1000, capture.stepMs, byteUs);
  replay::RunPasses(endUs + 4000000);
  return IniRun{replay::SettingTexts(), sim::stdout_text(),
                sim::read_whole_file(programState.logPath), sim::set_time_successes()};
}

// A file without the new keys, or with them at their defaults, sets the
// clock from exactly the sentences it did before (the figures above), and
// the two runs print and log the very same bytes.
TEST(Captures, DefaultIniGivesTheSettingsOfBefore) {
  const std::string defaults = "GPSTalkers=GP\r\nGPSFixQualities=1\r\nGPSTimeOffsetMs=1000\r\n";
  for (const Capture& capture : kCaptures) {
    for (bool paced : {true, false}) {
      SCOPED_TRACE(std::string(capture.file) + (paced ? " paced" : " at once"));
      const IniRun without = ReplayWithIni(capture, "", paced);
      ASSERT_EQ(static_cast<int>(without.set.size()), capture.settings);
      EXPECT_EQ(without.successes, capture.settings);
      EXPECT_EQ(replay::Fingerprint(without.set), capture.settingsPrint);
      const IniRun atDefaults = ReplayWithIni(capture, defaults, paced);
      EXPECT_EQ(atDefaults.console, without.console);
      EXPECT_EQ(atDefaults.log, without.log);
      EXPECT_EQ(atDefaults.successes, capture.settings);
    }
  }
}

// The same count worked out from the capture bytes as above, with the
// selected talkers' GGA texts and the listed fix qualities.
struct ModernCapture {
  const char* file;
  const char* keys;
  int settings;
  const char* firstTime;
  const char* lastTime;
  std::uint32_t settingsPrint;
};

const ModernCapture kModernCaptures[] = {
    // GNGGA only: nothing without the key.
    {"neo-m8n.nmea", "GPSTalkers=GP,GN,GL\r\n", 23, "171926.00", "171948.00", 0x7FF3978Fu},
    // GPGGA says no fix while GNGGA (6) and GLGGA (1) have one.
    {"ch-4711.nmea", "GPSTalkers=GP,GN,GL\r\n", 7, "135651.997", "135657.997", 0x83FC8D8Eu},
    // A GPGGA and a GLGGA of the same time in every epoch: both set.
    {"sirfstarv-nmea.nmea", "GPSTalkers=GP,GN,GL\r\n", 118, "020935.000", "021033.000",
     0x9DF41164u},
    // Ten a second, every one a differential fix.
    {"rst39.nmea", "GPSFixQualities=1,2\r\n", 40, "204132.10", "204136.00", 0xBF44F5ACu},
    {"rst39.nmea", "GPSFixQualities=2\r\n", 40, "204132.10", "204136.00", 0xBF44F5ACu},
    // Only the talkers listed count: GN alone leaves ch-4711's GLGGA out, and
    // rst39 sends nothing but GPGGA.
    {"ch-4711.nmea", "GPSTalkers=GN\r\n", 6, "135651.997", "135657.997", 0xEBCD0FCFu},
    {"rst39.nmea", "GPSTalkers=GN\r\nGPSFixQualities=1,2\r\n", 0, "", "", 0x811C9DC5u},
};

const Capture& CaptureNamed(const char* file) {
  for (const Capture& capture : kCaptures) {
    if (std::string(capture.file) == file) return capture;
  }
  return kCaptures[0];
}

// Each epoch at the line's pace, as the receiver sent it. (Delivered all at
// once, sirfstarv's second GGA of an epoch would come in the same
// millisecond as the first and be held back by the interval.)
TEST(Captures, NewKeysLetOtherReceiversSetTheClock) {
  for (const ModernCapture& modern : kModernCaptures) {
    SCOPED_TRACE(std::string(modern.file) + " with " + modern.keys);
    const Capture& capture = CaptureNamed(modern.file);
    ASSERT_EQ(std::string(capture.file), modern.file);
    const IniRun run = ReplayWithIni(capture, modern.keys, true);
    EXPECT_EQ(run.console.find("Tockwise.ini:"), std::string::npos);  // no key refused
    ASSERT_EQ(static_cast<int>(run.set.size()), modern.settings);
    EXPECT_EQ(run.successes, modern.settings);
    EXPECT_EQ(replay::Fingerprint(run.set), modern.settingsPrint);
    if (run.set.empty()) continue;
    EXPECT_EQ(TimeField(run.set.front()), modern.firstTime);
    EXPECT_EQ(TimeField(run.set.back()), modern.lastTime);
    EXPECT_EQ(sim::serial_port(1).bytesLost, 0u);
  }
}

}  // namespace
