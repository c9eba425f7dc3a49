#include "checker/search/port_check.h"

#include <cstdio>

#include "checker/search/burst_clock.h"
#include "clocksync/link/line_settings.h"
#include "clocksync/link/nmea_line.h"
#include "clocksync/link/read_ahead.h"
#include "platform/clock.h"
#include "platform/comports.h"
#include "platform/files.h"
#include "platform/serial.h"

namespace {

// Long enough for two sentences of a receiver that sends one a second.
constexpr std::uint32_t kSearchMs = 3000;
constexpr int kSentencesFound = 2;
// Bytes arrive at any speed, garbled or not (or, on a driver with
// abort-on-error, fail the read): a port silent at two speeds sends nothing.
constexpr int kSilentAfterSpeeds = 2;
constexpr std::uint32_t kChunk = 256;
constexpr std::uint32_t kDrainLimitMs = 1000;

// Throws away what waited (it has no arrival time and may be of the old
// speed), up to the first pause of about 50 ms or the bound.
void Drain(platform::Handle port) {
  char discard[kChunk];
  const std::uint32_t start = platform::tick_count();
  std::uint32_t got = 0;
  while (platform::read_file(port, discard, sizeof discard, got) && got > 0) {
    if (platform::tick_count() - start > kDrainLimitMs) return;
  }
}

// Listens for ms milliseconds, or until `enough` sentences came (0: no
// limit) or a read failed. Gives the time listened. The bytes are read as
// Tockwise reads them (read_ahead): what is queued in one read, otherwise one
// byte as soon as it comes, so a line feed is stamped when it arrived as long
// as the reads keep up.
std::uint32_t Listen(platform::Handle port, std::uint32_t ms, int enough, Tally& tally) {
  ReadAhead ahead;
  ResetReadAhead(ahead);
  NmeaLine line{};
  BurstClock burst;
  const std::uint32_t start = platform::tick_count();
  while (platform::tick_count() - start <= ms) {
    char byte = 0;
    const ByteRead got = ReadAheadByte(ahead, port, byte);
    if (got == ByteRead::kFailed) {
      ++tally.failedReads;
      std::uint32_t waiting = 0;
      platform::comm_input_waiting(port, waiting);  // clears a line error for the next read
      break;
    }
    if (got == ByteRead::kNone) continue;
    const std::uint32_t tick = platform::tick_count();
    NoteBytesRead(burst, tick);
    ++tally.bytes;
    if (!CollectNmeaByte(line, byte)) continue;
    // Read to 100 ns where Windows can: the reading that moves with the
    // clock tick would put every line feed up to 16 ms early.
    platform::FileTime precise{};
    platform::get_precise_system_time(precise);
    platform::SystemTime now{};
    platform::file_time_to_system_time(precise, now);
    TallyLine(tally, line.text, now, GgaBurstSpanMs(burst, line.text, tick));
    if (enough > 0 && tally.sentences >= enough) break;
  }
  return platform::tick_count() - start;
}

int SpeedsToTry(const CheckOptions& options, std::uint32_t (&speeds)[kSpeedCount]) {
  if (options.baud != 0) {
    speeds[0] = options.baud;
    return 1;
  }
  for (int i = 0; i < kSpeedCount; ++i) speeds[i] = kSpeeds[i];
  return kSpeedCount;
}

PortVerdict OpenFailure(platform::PortOpenResult result) {
  switch (result) {
    case platform::PortOpenResult::kAbsent:
      return PortVerdict::kAbsent;
    case platform::PortOpenResult::kInUse:
      return PortVerdict::kInUse;
    default:
      return PortVerdict::kRefused;
  }
}

// Tries the speeds in turn; leaves the port at the one that gave sentences.
PortVerdict SearchSpeed(platform::Handle port, const CheckOptions& options, PortResult& result,
                        Tally& tally) {
  std::uint32_t speeds[kSpeedCount];
  const int count = SpeedsToTry(options, speeds);
  bool anyBytes = false;
  for (int i = 0; i < count; ++i) {
    if (ApplyLineSettings(port, speeds[i]) != nullptr) return PortVerdict::kNoLineSettings;
    result.tried[result.speedsTried++] = speeds[i];
    Drain(port);
    ResetTally(tally);
    Listen(port, kSearchMs, kSentencesFound, tally);
    anyBytes = anyBytes || tally.bytes > 0 || tally.failedReads > 0;
    if (tally.sentences >= kSentencesFound) {
      result.baud = speeds[i];
      return PortVerdict::kNmea;
    }
    if (!anyBytes && (result.speedsTried == kSilentAfterSpeeds || i + 1 == count)) {
      return PortVerdict::kSilent;
    }
  }
  return PortVerdict::kNoNmea;
}

}  // namespace

void ComDeviceName(int number, char (&name)[16]) {
  std::snprintf(name, sizeof name, "%s%d", number < 10 ? "COM" : "\\\\.\\COM", number);
}

PortResult CheckPort(int number, const CheckOptions& options, Tally& tally) {
  PortResult result{};
  ResetTally(tally);
  char name[16];
  ComDeviceName(number, name);
  platform::Handle port = platform::kInvalidHandle;
  const platform::PortOpenResult opened = platform::open_com_port(name, port, result.error);
  if (opened != platform::PortOpenResult::kOpened) {
    result.verdict = OpenFailure(opened);
    return result;
  }
  result.verdict = SearchSpeed(port, options, result, tally);
  if (result.verdict == PortVerdict::kNmea) {
    Drain(port);
    ResetTally(tally);
    result.listenedMs = Listen(port, static_cast<std::uint32_t>(options.seconds) * 1000u, 0, tally);
  }
  platform::close_handle(port);
  return result;
}
