#include "clocksync/receiver.h"

#include <cstdint>
#include <cstdio>

#include "clocksync/diagnostics/diagnostics.h"
#include "clocksync/gga_sync.h"
#include "clocksync/link/framing.h"
#include "clocksync/link/line_settings.h"
#include "clocksync/link/read_ahead.h"
#include "clocksync/settings/state.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/serial.h"

namespace {

constexpr std::size_t kDeviceNameSize = 32;
constexpr std::uint32_t kDrainChunk = 256;
// A line that never pauses for 50 ms would keep the drain going for ever.
constexpr std::uint32_t kDrainLimitMs = 1000;
constexpr std::uint64_t kDrainLimitBytes = 64 * 1024;

// When the bytes of the open port arrived, and the bytes read ahead of the
// framing; both start afresh with every opening.
ArrivalRecord arrivals;
ReadAhead readAhead;

// "COM1".."COM9"; from 10 on the device needs the "\\.\" prefix. Port 0 and
// negative numbers (a bad setting) keep the short form and fail to open.
void BuildDeviceName(char (&name)[kDeviceNameSize]) {
  const long long number = static_cast<long long>(programState.portIndex) + 1;
  std::snprintf(name, sizeof name, "%s%lld", programState.portIndex < 9 ? "COM" : "\\\\.\\COM",
                number);
}

// False, with a line naming the refused step, when the driver refused the
// line settings or the read time-outs.
bool ConfigurePort(platform::Handle port) {
  const char* refused = ApplyLineSettings(port, static_cast<std::uint32_t>(programState.baudRate));
  if (refused == nullptr) return true;
  NoteSetupFailure(refused, platform::last_error());
  return false;
}

// Throws away what is waiting, up to the first pause of about 50 ms or the
// bound. A pause proves the queue empty: every later byte is fresh.
void DrainInput(platform::Handle port) {
  char discard[kDrainChunk];
  const std::uint32_t start = platform::tick_count();
  std::uint64_t drained = 0;
  while (true) {
    const std::uint32_t before = platform::tick_count();
    std::uint32_t got = 0;
    const bool ok = platform::read_file(port, discard, sizeof discard, got);
    if (got == 0) {
      if (ok) NoteQuietLine(arrivals, before);
      return;
    }
    drained += got;
    if (drained >= kDrainLimitBytes || platform::tick_count() - start > kDrainLimitMs) return;
  }
}

void GiveUpLink() {
  if (programState.portHandle != platform::kInvalidHandle) {
    platform::close_handle(programState.portHandle);
  }
  programState.portHandle = platform::kInvalidHandle;
}

ByteRead ReadPortByte(void*, char& byte) {
  const ByteRead got = ReadAheadByte(readAhead, programState.portHandle, byte);
  if (got == ByteRead::kFailed) NoteReadFailure(platform::last_error());
  if (got == ByteRead::kByte) NoteBytes(&byte, 1);
  return got;
}

bool PortWaiting(void*, std::uint32_t& count) {
  return ReadAheadWaiting(readAhead, programState.portHandle, count);
}

std::uint32_t PortTicks(void*) {
  return platform::tick_count();
}

void HandOverGga(void*, const char* text) {
  SyncClockFromGga(text);
}

const ByteSource kPort{nullptr, ReadPortByte, PortWaiting, PortTicks, HandOverGga};

}  // namespace

void OpenReceiverPort() {
  ResetArrivals(arrivals);
  ResetReadAhead(readAhead);
  char name[kDeviceNameSize];
  BuildDeviceName(name);
  programState.portHandle =
      platform::create_file(name, platform::kGenericRead, 0, platform::kOpenExisting, 0);
  if (programState.portHandle == platform::kInvalidHandle) {
    NoteOpenFailure(platform::last_error());
    return;
  }
  // Without the time-outs a read could wait for ever: such a link is no use.
  if (!ConfigurePort(programState.portHandle)) {
    GiveUpLink();
    return;
  }
  DrainInput(programState.portHandle);
  NotePortOpened();
}

bool ReadSentence() {
  return FrameSentences(kPort, arrivals);
}

void PauseReadingReceiver(std::uint32_t pauseMs) {
  const std::uint32_t start = platform::tick_count();
  if (programState.portHandle != platform::kInvalidHandle) {
    if (!FrameDuringPause(kPort, arrivals, pauseMs)) GiveUpLink();
  }
  const std::uint32_t spent = platform::tick_count() - start;
  if (spent < pauseMs) platform::sleep_ms(pauseMs - spent);
}

void ServiceReceiverLink() {
  if (programState.portHandle == platform::kInvalidHandle) OpenReceiverPort();
  if (!ReadSentence()) GiveUpLink();
}
