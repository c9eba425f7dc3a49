// The line model of a simulated COM port: bytes fed with their arrival
// times travel the line, through a USB adapter's chunks when there is one,
// into the driver's input queue, and are garbled when the port is set to
// another speed than the sender's. The port's record lives here because the
// line model and the device (sim_serial.cpp) both work on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/serial.h"
#include "platform/sim/sim_serial.h"

namespace sim::internal {

constexpr int kFaultCount = 6;

struct Feed {
  std::string bytes;
  std::uint64_t atUs;
  std::uint64_t byteUs;
  std::uint64_t firstIndex;
  std::size_t next = 0;
  std::uint64_t arrival(std::size_t k) const { return atUs + k * byteUs; }
};

struct QueuedByte {
  char byte;
  std::uint64_t index;
  std::uint64_t arrivedUs;
};

struct Port {
  bool present = true;
  bool open = false;
  bool faults[kFaultCount] = {};
  bool failAfterArmed = false;
  std::uint64_t failAfter = 0;
  bool readsFail = false;
  platform::CommState driverState{};
  platform::CommState state{};
  int setStateCalls = 0;
  platform::CommTimeouts timeouts{};
  int unboundedReads = 0;
  std::deque<Feed> feeds;
  std::uint64_t fed = 0;
  std::uint64_t lost = 0;
  QueuedByte queue[sim::kSerialQueueSize];
  std::uint32_t head = 0;
  std::uint32_t queued = 0;
  std::uint64_t callCostUs = 0;
  std::uint32_t senderBaud = 0;  // 0: every configured speed reads the bytes right
  std::uint32_t chunkBytes = 0;  // 0: every byte reaches the queue as it arrives
  std::uint64_t chunkLatencyUs = 0;
  std::vector<QueuedByte> adapter;  // bytes the USB adapter holds
  std::uint64_t adapterSinceUs = 0;
  sim::SerialOpenArguments lastOpen{};
  int opens = 0;
  int reads = 0;
  int queueLooks = 0;
  bool lineError = false;  // reads abort until ClearCommError (fAbortOnError)
  std::vector<sim::LineEndDelivery> lineEnds;
};

// Moves every byte that has arrived on the line by now on its way to the
// queue, in order.
void take_arrivals(Port& port);

// When bytes may next reach the queue; false when none are still to come.
bool next_arrival(const Port& port, std::uint64_t& when);

// The port is set to another speed than the sender's: its bytes read garbled.
bool wrong_speed(const Port& port);

// Takes the first queued byte, as the port's speed reads it, and counts it
// against fail_read_after.
char take_byte(Port& port);

}  // namespace sim::internal
