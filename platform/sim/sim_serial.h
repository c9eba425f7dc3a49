// Controls of the simulated COM ports, for tests only. A port models a UART
// with the driver's input queue: bytes arrive at given times on the simulated
// time base, wait in a queue of 4096 bytes (what does not fit is lost), and a
// read returns at once when the bytes it asks for are queued and otherwise
// about 50 ms after it began, as the read time-outs of the receiver link make
// a real port behave.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/serial.h"

namespace sim {

constexpr std::uint32_t kSerialQueueSize = 4096;

// COM ports by number: "COM1".."COM9" and "\\.\COM<n>" name them.
void add_serial_port(int number);
// The device disappears: opening fails and reads of an open handle fail.
void remove_serial_port(int number);

enum class SerialFault {
  kOpen,
  kGetCommState,
  kSetCommState,
  kSetCommTimeouts,
  kInputWaiting,
  kRead
};
void set_serial_fault(int number, SerialFault fault, bool on);
// The open handle delivers `bytes` more bytes, then every read of it fails
// until it is closed (a device pulled out in the middle of a line).
void fail_read_after(int number, std::uint64_t bytes);

// The DCB the driver reports before anything is applied (a 9600 bd line with
// hardware handshake and XON/XOFF until this replaces it).
void set_driver_comm_state(int number, const platform::CommState& state);

// Bytes that arrive on the line: the k-th at at_us + k * byte_time_us. Feeds
// are delivered in the order given and should not overlap in time.
void feed_bytes(int number, const std::string& bytes, std::uint64_t at_us,
                std::uint64_t byte_time_us);
// One byte on the line at this rate: start bit, 8 data bits, stop bit.
inline std::uint64_t byte_time_us(std::uint32_t baud) {
  return 10000000u / baud;
}

// The speed the device sends at: while the port is set to another speed every
// byte read is garbled. 0 (the default): any speed reads right. When the DCB
// in force has fAbortOnError, a read that meets garbled bytes fails with
// error 995, what it had read lost, and so does every read after it until
// comm_input_waiting (ClearCommError) clears the line error.
void set_sender_baud(int number, std::uint32_t baud);

// What a device name names, for the other areas of the simulation.
struct SerialPresence {
  bool present;
  bool open;
};
SerialPresence serial_presence(const char* deviceName);

// Simulated time each ReadFile and ClearCommError call costs (Wine needs about
// 0.1 ms for one).
void set_serial_call_cost_us(int number, std::uint64_t microseconds);

// A USB serial adapter between the line and the driver: bytes reach the queue
// in chunks, each handed over when it holds chunkBytes bytes or latencyUs
// after its first byte came off the line, whichever is first. 0 bytes: no
// adapter, every byte is queued as it arrives.
void set_serial_chunks(int number, std::uint32_t chunkBytes, std::uint64_t latencyUs);

struct SerialOpenArguments {
  std::uint32_t access;
  std::uint32_t shareMode;
  std::uint32_t disposition;
};

// What a port has seen and holds now.
struct SerialPortView {
  bool isOpen;
  int opens;  // successful ones
  SerialOpenArguments lastOpen;
  platform::CommState state;  // the DCB in force
  int setStateCalls;
  // The time-outs in force: all 0 on opening (reads would then block on a
  // real port), as set_comm_timeouts applied them after that.
  platform::CommTimeouts timeouts;
  // Reads made while no read time-out was in force; on a real port each of
  // them could wait without end.
  int unboundedReads;
  int reads;
  int queueLooks;  // comm_input_waiting calls
  std::uint64_t bytesFed;
  std::uint64_t bytesLost;  // arrived while the queue was full
  std::uint32_t bytesQueued;
};
SerialPortView serial_port(int number);

// Device names given to CreateFileA, in order, whether they opened or not.
const std::vector<std::string>& serial_open_names();

// Every line feed a read delivered: its position in the stream that was fed
// (0-based), when it reached the driver's queue and when the read returned it.
struct LineEndDelivery {
  std::uint64_t index;
  std::uint64_t arrivedUs;
  std::uint64_t deliveredUs;
};
const std::vector<LineEndDelivery>& delivered_line_ends(int number);

}  // namespace sim
