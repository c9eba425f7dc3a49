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

#include "clocksync/framing.h"
#include "clocksync/state.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_serial.h"
#include "tests/capture_replay.h"
#include "tests/test_support.h"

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
};

const Capture kCaptures[] = {
    {"GPSmap-76S.nmea", 12, 0xC2BD612Au, 0, "", "", 0x811C9DC5u, 2000, 4800},
    {"bt451.nmea", 17, 0x17907445u, 13, "152505.00", "143308.00", 0x30798285u, 500, 19200},
    {"bu353s4.nmea", 25, 0xB97D0CD8u, 25, "030719.000", "030743.000", 0xB97D0CD8u, 1000, 4800},
    {"bundg_zeus_9.nmea", 138, 0x79C6164Bu, 138, "094736", "094959", 0x79C6164Bu, 1000, 38400},
    {"ch-4711.nmea", 7, 0xC13578B1u, 0, "", "", 0x811C9DC5u, 1000, 9600},
    {"firefly-II.nmea", 23, 0x55C8D127u, 0, "", "", 0x811C9DC5u, 1000, 4800},
    {"garmin-10x.nmea", 14, 0x094B7D5Du, 9, "165007.000", "165049.000", 0x4B6F005Cu, 1000, 4800},
    {"gp-320fw-2019-04-07-coldboot.nmea", 16, 0x4969B29Au, 2, "000343.03", "000345.03", 0x21F77F65u,
     1000, 9600},
    {"mtk-3301.nmea", 11, 0x16EE67D6u, 4, "081436.000", "081439.000", 0x902F9DB7u, 1000, 4800},
    {"neo-m8n.nmea", 0, 0x811C9DC5u, 0, "", "", 0x811C9DC5u, 1000, 9600},
    {"rst39.nmea", 40, 0xBF44F5ACu, 0, "", "", 0x811C9DC5u, 100, 115200},
    {"sirfstarv-nmea.nmea", 59, 0x9D17B9C5u, 59, "020935.000", "021033.000", 0x9D17B9C5u, 1000,
     9600},
    {"telit-he910.nmea", 224, 0x622E0EECu, 187, "105153.71", "105459.408", 0xFC2AD512u, 1000, 4800},
    {"telit-pls83-w.nmea", 10, 0xF10FEFF3u, 10, "043539.00", "043548.00", 0xF10FEFF3u, 1000,
     115200},
    {"triton400.nmea", 5, 0x1BE902D5u, 4, "030129.00", "030133.00", 0x5C9F241Eu, 1000, 4800},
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

// Each capture on COM1 through the program's passes, with the interval at 0
// so that every good sentence sets the clock: once with each epoch at the
// line's pace, once with each epoch arriving at once.
TEST(Captures, ReplayedThroughThePort) {
  for (const Capture& capture : kCaptures) {
    for (bool paced : {true, false}) {
      SCOPED_TRACE(std::string(capture.file) + (paced ? " paced" : " at once"));
      sim::reset();
      test::ResetProgramState();
      programState.baudRate = static_cast<std::int32_t>(capture.baud);
      programState.syncIntervalMinutes = 0;
      std::snprintf(programState.logPath, sizeof programState.logPath, "C:\\sim\\Tockwise.log");
      sim::add_serial_port(1);
      const std::uint64_t byteUs = paced ? sim::byte_time_us(capture.baud) : 0;
      const std::uint64_t endUs = replay::FeedEpochs(
          1, replay::Epochs(replay::ReadCapture(capture.file)), 1000, capture.stepMs, byteUs);
      replay::RunPasses(endUs + 4000000);

      const std::vector<std::string> set = replay::SettingTexts();
      ASSERT_EQ(static_cast<int>(set.size()), capture.settings);
      EXPECT_EQ(sim::set_time_successes(), capture.settings);
      EXPECT_EQ(replay::Fingerprint(set), capture.settingsPrint);
      if (set.empty()) continue;
      EXPECT_EQ(TimeField(set.front()), capture.firstTime);
      EXPECT_EQ(TimeField(set.back()), capture.lastTime);
      EXPECT_EQ(sim::serial_bytes_lost(1), 0u);
    }
  }
}

}  // namespace
