// Simulated COM ports: the device a handle reads, its settings and faults,
// over the line model of sim_serial_line.cpp, on the simulated time base.
#include "platform/sim/sim_serial.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/files.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"
#include "platform/sim/sim_serial_line.h"

namespace {

using sim::internal::Feed;
using sim::internal::HandleKind;
using sim::internal::Port;

constexpr std::uint64_t kReadWindowUs = 50000;  // the link's read time-outs: 50 ms

struct Serial {
  std::map<int, Port> ports;
  std::vector<std::string> openNames;
};

Serial& serial() {
  static Serial state;
  return state;
}

// What a driver typically reports before anything is set: a 9600 bd line,
// 7 data bits, even parity, 2 stop bits, hardware handshake and XON/XOFF.
constexpr platform::CommState kDriverDefaults{9600, true, false, true,  true, 2,     true, true,
                                              true, true, false, false, 2,    false, 2048, 512,
                                              7,    2,    2,     0x11,  0x13, 0,     0x1A, 0};

Port* find_port(int number) {
  auto it = serial().ports.find(number);
  return it == serial().ports.end() ? nullptr : &it->second;
}

Port& port_at(int number) {
  Port* port = find_port(number);
  if (port == nullptr) std::abort();  // a test used a port it never added
  return *port;
}

// "COM1".."COM9" or "\\.\COM<n>", case-insensitive; 0 when the name is none.
int port_number(const char* path) {
  const bool longForm = std::strncmp(path, "\\\\.\\", 4) == 0;
  const char* p = longForm ? path + 4 : path;
  const char* prefix = "COM";
  for (int i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(p[i])) != prefix[i]) return 0;
  }
  p += 3;
  if (*p < '1' || *p > '9') return 0;
  char* end = nullptr;
  const long number = std::strtol(p, &end, 10);
  if (*end != '\0' || number > 255 || (!longForm && number > 9)) return 0;
  return static_cast<int>(number);
}

void pay_call(const Port& port) {
  if (port.callCostUs > 0) sim::advance_us(port.callCostUs);
}

template <typename Result>
Result failed(long error, Result result) {
  sim::internal::set_last_error(static_cast<std::uint32_t>(error));
  return result;
}

Port* device_port(platform::Handle handle) {
  int number = 0;
  if (!sim::internal::find_handle(handle, HandleKind::kDevice, number)) return nullptr;
  Port* port = find_port(number);
  return port != nullptr && port->present ? port : nullptr;
}

// What Windows gives: no such device is error 2; a port another handle holds
// (ours or another program's: ports are never shared) is error 5.
platform::Handle open_device(const char* path, std::uint32_t access, std::uint32_t shareMode,
                             std::uint32_t disposition) {
  serial().openNames.push_back(path);
  const int number = port_number(path);
  Port* port = find_port(number);
  if (port == nullptr || !port->present || disposition != platform::kOpenExisting) {
    return failed(platform::kErrorFileNotFound, platform::kInvalidHandle);
  }
  if (port->open || port->faults[static_cast<int>(sim::SerialFault::kOpen)]) {
    return failed(platform::kErrorAccessDenied, platform::kInvalidHandle);
  }
  port->open = true;
  port->timeouts = platform::CommTimeouts{};
  port->lastOpen = {access, shareMode, disposition};
  ++port->opens;
  return sim::internal::new_handle(HandleKind::kDevice, number);
}

bool read_device(int number, void* data, std::uint32_t length, std::uint32_t& got) {
  got = 0;
  Port* port = find_port(number);
  if (port == nullptr) return failed(platform::kErrorInvalidHandle, false);
  ++port->reads;
  pay_call(*port);
  // A device pulled out fails its reads with error 22; a line error while
  // fAbortOnError is set aborts them (995) until ClearCommError.
  if (!port->present || port->readsFail) return failed(platform::kErrorBadCommand, false);
  if (port->faults[static_cast<int>(sim::SerialFault::kRead)] || port->lineError) {
    return failed(platform::kErrorOperationAborted, false);
  }
  if (port->timeouts.ReadIntervalTimeout == 0 && port->timeouts.ReadTotalTimeoutConstant == 0)
    ++port->unboundedReads;
  const std::uint64_t deadline = sim::now_us() + kReadWindowUs;
  char* out = static_cast<char*>(data);
  while (true) {
    sim::internal::take_arrivals(*port);
    while (got < length && port->queued > 0 && !port->readsFail) {
      out[got++] = sim::internal::take_byte(*port);
    }
    // At a wrong speed every byte is a framing error: with fAbortOnError the
    // read fails and what it had read is gone.
    if (got > 0 && port->state.fAbortOnError && sim::internal::wrong_speed(*port)) {
      port->lineError = true;
      got = 0;
      return failed(platform::kErrorOperationAborted, false);
    }
    if (got == length || port->readsFail) return true;
    std::uint64_t when = 0;
    const std::uint64_t now = sim::now_us();
    if (!sim::internal::next_arrival(*port, when) || when > deadline) {
      if (deadline > now) sim::advance_us(deadline - now);
      return true;
    }
    if (when > now) sim::advance_us(when - now);
  }
}

bool close_device(int number) {
  Port* port = find_port(number);
  if (port == nullptr) return false;
  port->open = false;
  port->readsFail = false;
  port->lineError = false;
  port->failAfterArmed = false;
  return true;
}

void register_serial() {
  sim::internal::register_device(open_device, read_device);
  sim::internal::register_closer(HandleKind::kDevice, close_device);
}

void reset_serial() {
  serial() = Serial{};
  register_serial();
}
const sim::ResetHook serialReset(reset_serial);

}  // namespace

namespace sim {

void add_serial_port(int number) {
  Port& port = serial().ports[number];
  port = Port{};
  port.driverState = kDriverDefaults;
  port.state = port.driverState;
  register_serial();  // after every other area's reset, whatever their order
}

void remove_serial_port(int number) {
  port_at(number).present = false;
}

void set_serial_fault(int number, SerialFault fault, bool on) {
  port_at(number).faults[static_cast<int>(fault)] = on;
}

void fail_read_after(int number, std::uint64_t bytes) {
  Port& port = port_at(number);
  port.failAfterArmed = true;
  port.failAfter = bytes;
  port.readsFail = bytes == 0;
}

void set_driver_comm_state(int number, const platform::CommState& state) {
  port_at(number).driverState = state;
  port_at(number).state = state;
}

void feed_bytes(int number, const std::string& bytes, std::uint64_t at_us,
                std::uint64_t byte_time_us) {
  Port& port = port_at(number);
  port.feeds.push_back(Feed{bytes, at_us, byte_time_us, port.fed});
  port.fed += bytes.size();
}

void set_sender_baud(int number, std::uint32_t baud) {
  port_at(number).senderBaud = baud;
}

SerialPresence serial_presence(const char* deviceName) {
  const Port* port = find_port(port_number(deviceName));
  return SerialPresence{port != nullptr && port->present, port != nullptr && port->open};
}

void set_serial_call_cost_us(int number, std::uint64_t microseconds) {
  port_at(number).callCostUs = microseconds;
}

void set_serial_chunks(int number, std::uint32_t chunkBytes, std::uint64_t latencyUs) {
  Port& port = port_at(number);
  port.chunkBytes = chunkBytes;
  port.chunkLatencyUs = latencyUs;
}

SerialPortView serial_port(int number) {
  Port& p = port_at(number);
  sim::internal::take_arrivals(p);
  return SerialPortView{p.open,          p.opens,    p.lastOpen,       p.state,
                        p.setStateCalls, p.timeouts, p.unboundedReads, p.reads,
                        p.queueLooks,    p.fed,      p.lost,           p.queued};
}

const std::vector<std::string>& serial_open_names() {
  return serial().openNames;
}

const std::vector<LineEndDelivery>& delivered_line_ends(int number) {
  return port_at(number).lineEnds;
}

}  // namespace sim

namespace platform {

bool get_comm_state(Handle port, CommState& state) {
  Port* p = device_port(port);
  if (p == nullptr) return failed(platform::kErrorInvalidHandle, false);
  if (p->faults[static_cast<int>(sim::SerialFault::kGetCommState)]) {
    return failed(platform::kErrorGenFailure, false);
  }
  state = p->state;
  return true;
}

bool set_comm_state(Handle port, const CommState& state) {
  Port* p = device_port(port);
  if (p == nullptr) return failed(platform::kErrorInvalidHandle, false);
  ++p->setStateCalls;
  // A driver refuses a line speed it cannot run with error 87.
  if (p->faults[static_cast<int>(sim::SerialFault::kSetCommState)]) {
    return failed(platform::kErrorInvalidParameter, false);
  }
  p->state = state;
  return true;
}

bool set_comm_timeouts(Handle port, const CommTimeouts& timeouts) {
  Port* p = device_port(port);
  if (p == nullptr) return failed(platform::kErrorInvalidHandle, false);
  if (p->faults[static_cast<int>(sim::SerialFault::kSetCommTimeouts)]) {
    return failed(platform::kErrorGenFailure, false);
  }
  p->timeouts = timeouts;
  return true;
}

bool comm_input_waiting(Handle port, std::uint32_t& count) {
  Port* p = device_port(port);
  if (p == nullptr) return failed(platform::kErrorInvalidHandle, false);
  ++p->queueLooks;
  pay_call(*p);
  if (p->faults[static_cast<int>(sim::SerialFault::kInputWaiting)]) {
    return failed(platform::kErrorGenFailure, false);
  }
  p->lineError = false;  // ClearCommError clears the line error
  sim::internal::take_arrivals(*p);
  count = p->queued;
  return true;
}

}  // namespace platform
