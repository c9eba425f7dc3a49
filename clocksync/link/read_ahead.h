// The link's own buffer of bytes read from the port ahead of the framing, so
// that a busy line is read in few calls: what the driver's queue is known to
// hold is taken in one ReadFile, which returns at once since the bytes are
// there, and handed to the framing a byte at a time.
#pragma once

#include <cstdint>

#include "clocksync/link/byte_read.h"
#include "platform/types.h"

constexpr std::uint32_t kReadAheadSize = 256;

struct ReadAhead {
  char bytes[kReadAheadSize];
  std::uint32_t next;   // the first byte not yet handed on
  std::uint32_t count;  // bytes held
  // What the driver's queue held at the last look, less what was read since:
  // bytes a read can take without waiting.
  std::uint32_t knownQueued;
  // Bytes come in bunches (a busy line, a USB adapter's chunks), so after a
  // one-byte read (mostly one that waited for its byte) the queue is looked
  // at again. Such a look that finds nothing (a slow line: bytes one at a
  // time) stops these looks until another look finds bytes queued.
  bool bunched;
};

// Empty: nothing read ahead, nothing known of the queue.
void ResetReadAhead(ReadAhead& ahead);

// One byte: from the buffer; when it is empty and the queue is known to hold
// bytes, those first (up to 256, one call); otherwise a one-byte read, which
// waits for the next byte up to the port's read time-out (and, while bytes
// come in bunches, a look at the queue after it).
ByteRead ReadAheadByte(ReadAhead& ahead, platform::Handle port, char& byte);

// The bytes waiting to be handed on: the driver's queue and the buffer. False
// when the driver cannot tell.
bool ReadAheadWaiting(ReadAhead& ahead, platform::Handle port, std::uint32_t& count);
