// Framing of the receiver's NMEA 0183 stream into sentence texts, over any
// byte source, and the rule that keeps stale sentences from setting the clock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clocksync/link/byte_read.h"
#include "clocksync/link/nmea_line.h"

// All the framing needs of its surroundings. On the port: ReadFile of one
// byte (no byte about 50 ms after the call when nothing arrives), the count of
// bytes in the driver's input queue, GetTickCount and SyncClockFromGga.
struct ByteSource {
  void* context;
  ByteRead (*readByte)(void* context, char& byte);
  // The bytes waiting to be read right now; false when the source cannot tell.
  bool (*waiting)(void* context, std::uint32_t& count);
  std::uint32_t (*tickCount)(void* context);
  void (*handOver)(void* context, const char* text);
};

// "Every byte numbered above boundary arrived after tick."
struct ArrivalProbe {
  std::uint32_t tick;
  std::uint64_t boundary;
};

constexpr int kProbeSlots = 8;

// What the link keeps of the open port between calls: when its bytes arrived
// and the line it is collecting. Bytes are numbered from 1 in the order they
// are read after the port was opened and drained. The probes are kept with
// boundaries and ticks both rising.
struct ArrivalRecord {
  std::uint64_t bytesRead;
  int probeCount;
  ArrivalProbe probes[kProbeSlots];
  // The line being collected. It is kept from call to call, so that a line
  // that the pause between passes began to read is finished by the next read.
  NmeaLine line;
};

void ResetArrivals(ArrivalRecord& record);

// Notes that nothing was waiting when the tick was read: every byte read from
// now on arrived after it.
void NoteQuietLine(ArrivalRecord& record, std::uint32_t tick);

// Reads one line within a budget of 3000 ms and hands its text to the target
// when it is fresh and holds a selected GGA address (see HoldsSelectedGga);
// goes on with the next line within the same budget while the link lags
// behind the receiver. False only when a read failed.
bool FrameSentences(const ByteSource& source, ArrivalRecord& arrivals);

// Reads on for pauseMs while the main loop pauses between passes: a line whose
// line feed arrives is finished at once, as FrameSentences finishes it; a line
// still arriving at the end is kept for the next call. False only when a read
// failed.
bool FrameDuringPause(const ByteSource& source, ArrivalRecord& arrivals, std::uint32_t pauseMs);
