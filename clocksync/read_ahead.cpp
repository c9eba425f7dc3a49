#include "clocksync/read_ahead.h"

#include "platform/files.h"
#include "platform/serial.h"

namespace {

bool LookAtQueue(ReadAhead& ahead, platform::Handle port) {
  std::uint32_t queued = 0;
  if (!platform::comm_input_waiting(port, queued)) return false;
  ahead.knownQueued = queued;
  if (queued > 0) ahead.bunched = true;
  return true;
}

}  // namespace

void ResetReadAhead(ReadAhead& ahead) {
  ahead.next = 0;
  ahead.count = 0;
  ahead.knownQueued = 0;
  ahead.bunched = true;  // until a look after a waited-for byte finds nothing
}

ByteRead ReadAheadByte(ReadAhead& ahead, platform::Handle port, char& byte) {
  if (ahead.next == ahead.count) {
    // Asking for no more than is queued returns at once; asking for more
    // would wait for the rest up to the read time-out.
    const std::uint32_t want = ahead.knownQueued == 0               ? 1
                               : ahead.knownQueued < kReadAheadSize ? ahead.knownQueued
                                                                    : kReadAheadSize;
    std::uint32_t got = 0;
    const bool ok = platform::read_file(port, ahead.bytes, want, got);
    ahead.next = 0;
    ahead.count = ok && got <= want ? got : 0;
    ahead.knownQueued = ahead.knownQueued > ahead.count ? ahead.knownQueued - ahead.count : 0;
    if (!ok) return ByteRead::kFailed;
    if (ahead.count == 0) return ByteRead::kNone;
    if (want == 1 && ahead.bunched) {
      ahead.bunched = LookAtQueue(ahead, port) && ahead.knownQueued > 0;
    }
  }
  byte = ahead.bytes[ahead.next++];
  return ByteRead::kByte;
}

bool ReadAheadWaiting(ReadAhead& ahead, platform::Handle port, std::uint32_t& count) {
  if (!LookAtQueue(ahead, port)) return false;
  count = ahead.knownQueued + (ahead.count - ahead.next);
  return true;
}
