#include "platform/sim/sim_serial_line.h"

#include "platform/sim/sim.h"

namespace sim::internal {

namespace {

// A byte reaches the driver's queue; it is lost when the queue is full.
void enqueue(Port& port, const QueuedByte& byte) {
  if (port.queued == sim::kSerialQueueSize) {
    ++port.lost;
    return;
  }
  port.queue[(port.head + port.queued) % sim::kSerialQueueSize] = byte;
  ++port.queued;
}

// The adapter hands what it holds to the queue, all at once.
void flush_adapter(Port& port, std::uint64_t atUs) {
  for (QueuedByte byte : port.adapter) {
    byte.arrivedUs = atUs;
    enqueue(port, byte);
  }
  port.adapter.clear();
}

// A byte off the line: straight into the queue, or into the adapter, which

// hands its chunk over once full or once its latency has run out.
void take_off_line(Port& port, const QueuedByte& byte) {
  if (port.chunkBytes == 0) {
    enqueue(port, byte);
    return;
  }
  if (!port.adapter.empty() && byte.arrivedUs > port.adapterSinceUs + port.chunkLatencyUs) {
    flush_adapter(port, port.adapterSinceUs + port.chunkLatencyUs);
  }
  if (port.adapter.empty()) port.adapterSinceUs = byte.arrivedUs;
  port.adapter.push_back(byte);
  if (port.adapter.size() == port.chunkBytes) flush_adapter(port, byte.arrivedUs);
}

// Moves every byte that has arrived on the line by now on its way to the

// When the n-th byte still to come (from 1) arrives on the line.
bool wire_arrival(const Port& port, std::size_t n, std::uint64_t& when) {
  for (const Feed& feed : port.feeds) {
    const std::size_t left = feed.bytes.size() - feed.next;
    if (n <= left) {
      when = feed.arrival(feed.next + n - 1);
      return true;
    }
    n -= left;
  }
  return false;
}

// A UART set to another speed than the sender's samples the wrong bits: one

// byte out for each byte in, none of them the one sent, now and then a "$"

// or a line feed among them.
char garbled(char byte, std::uint64_t index, std::uint32_t baud) {
  std::uint64_t x = (index + 1) * 0x9E3779B97F4A7C15ull;
  x ^= static_cast<unsigned char>(byte) * 0x100000001B3ull + baud;
  x ^= x >> 29;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 32;
  return static_cast<char>(x & 0xFF);
}

}  // namespace

void take_arrivals(Port& port) {
  const std::uint64_t now = sim::now_us();
  while (!port.feeds.empty()) {
    Feed& feed = port.feeds.front();
    while (feed.next < feed.bytes.size() && feed.arrival(feed.next) <= now) {
      take_off_line(port,
                    {feed.bytes[feed.next], feed.firstIndex + feed.next, feed.arrival(feed.next)});
      ++feed.next;
    }
    if (feed.next < feed.bytes.size()) break;
    port.feeds.pop_front();
  }
  if (!port.adapter.empty() && port.adapterSinceUs + port.chunkLatencyUs <= now) {
    flush_adapter(port, port.adapterSinceUs + port.chunkLatencyUs);
  }
}

bool next_arrival(const Port& port, std::uint64_t& when) {
  std::uint64_t wire = 0;
  const bool more = wire_arrival(port, 1, wire);
  if (port.chunkBytes == 0 || (port.adapter.empty() && !more)) {
    when = wire;
    return more;
  }
  when = (port.adapter.empty() ? wire : port.adapterSinceUs) + port.chunkLatencyUs;
  std::uint64_t full = 0;
  if (wire_arrival(port, port.chunkBytes - port.adapter.size(), full) && full < when) when = full;
  return true;
}

bool wrong_speed(const Port& port) {
  return port.senderBaud != 0 && port.state.BaudRate != port.senderBaud;
}

char take_byte(Port& port) {
  QueuedByte b = port.queue[port.head];
  if (wrong_speed(port)) {
    b.byte = garbled(b.byte, b.index, port.state.BaudRate);
  }
  if (b.byte == '\n') port.lineEnds.push_back({b.index, b.arrivedUs, sim::now_us()});
  port.head = (port.head + 1) % sim::kSerialQueueSize;
  --port.queued;
  if (port.failAfterArmed && port.failAfter > 0 && --port.failAfter == 0) port.readsFail = true;
  return b.byte;
}

}  // namespace sim::internal
