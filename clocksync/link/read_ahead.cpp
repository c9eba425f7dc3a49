#include "clocksync/link/read_ahead.h"

#include "platform/files.h"
#include "platform/serial.h"

// Freshness. The framing's stale-sentence rule (framing.cpp) rests on probes
// "every byte numbered above B arrived after tick t", where bytes are
// numbered as the framing takes them. Reading ahead keeps both kinds true:
//   - A probe from the queue takes B = bytes taken + ReadAheadWaiting, and
//     ReadAheadWaiting is what the buffer still holds plus what the driver's
//     queue holds: exactly the bytes between the framing's count and the end
//     of the queue when t was read. Nothing queued later arrived before t.
//   - kNone is reported only when the buffer is empty and the port gave no
//     byte for its whole read time-out, so "a queued byte would have been
//     returned" holds as it does for a one-byte read.
// A byte waiting in the buffer counts as queued for every probe taken
// meanwhile, so none is taken for younger than it is. TockwiseCheck reads the
// same way and stamps a line feed when it is taken: when it arrived, as long
// as the reads keep up.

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
    // would wait for the rest up to the read time-out, and a line feed among
    // the first bytes would be taken only after that wait: stale by up to
    // 50 ms for no reason.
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
    // A byte that was waited for came as soon as it arrived; its bunch may
    // be queued behind it now (a USB adapter's chunk), so look once more.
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
