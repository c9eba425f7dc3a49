// Fuzzes the framing over an arbitrary byte stream, each call followed by the
// main loop's pause spent reading. Every text handed on has at most 1022
// characters and a terminating zero and contains "GPGGA", every call ends
// within its budget and every pause within 100 ms and one more read. (A "$" inside a line is
// ordinary text, so a handed-on text may hold one.)
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "clocksync/link/framing.h"

namespace {

struct Stream {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t next;
  std::uint32_t tick;
  int handedOn;
};

void Require(bool condition) {
  if (!condition) std::abort();
}

// A byte arrives every millisecond; a NUL-free 0xFF byte stands for a pause
// of 50 ms with nothing read, so the stream holds both live and quiet parts.
ByteRead ReadByte(void* context, char& byte) {
  auto* s = static_cast<Stream*>(context);
  if (s->next >= s->size) {
    s->tick += 50;
    return ByteRead::kNone;
  }
  const std::uint8_t value = s->data[s->next++];
  if (value == 0xFF) {
    s->tick += 50;
    return ByteRead::kNone;
  }
  s->tick += 1;
  byte = static_cast<char>(value);
  return ByteRead::kByte;
}

bool Waiting(void* context, std::uint32_t& count) {
  auto* s = static_cast<Stream*>(context);
  count = static_cast<std::uint32_t>(s->size - s->next);
  return true;
}

std::uint32_t Ticks(void* context) {
  return static_cast<Stream*>(context)->tick;
}

void HandOver(void* context, const char* text) {
  auto* s = static_cast<Stream*>(context);
  const std::size_t length = std::strlen(text);  // reads up to the terminating zero
  Require(length <= 1022);
  Require(std::strstr(text, "GPGGA") != nullptr);
  ++s->handedOn;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Stream stream{data, size, 0, static_cast<std::uint32_t>(-20000), 0};
  ArrivalRecord arrivals;
  ResetArrivals(arrivals);
  const ByteSource source{&stream, ReadByte, Waiting, Ticks, HandOver};
  for (int call = 0; call < 8 && stream.next < size; ++call) {
    const std::uint32_t start = stream.tick;
    Require(FrameSentences(source, arrivals));
    // One budget of 3000 ms, the read that spent it and one more read.
    Require(stream.tick - start <= 3000 + 2 * 50);
    const std::uint32_t pauseStart = stream.tick;
    Require(FrameDuringPause(source, arrivals, 100));
    Require(stream.tick - pauseStart >= 100 && stream.tick - pauseStart < 100 + 50);
  }
  return 0;
}
