// Serial ports: line settings, time-outs and the input queue. A port is
// opened with create_file and read with read_file.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace platform {

// Every DCB member, so that what the logic does not set goes back to the
// driver exactly as it was reported.
struct CommState {
  std::uint32_t BaudRate;
  bool fBinary;
  bool fParity;
  bool fOutxCtsFlow;
  bool fOutxDsrFlow;
  std::uint8_t fDtrControl;
  bool fDsrSensitivity;
  bool fTXContinueOnXoff;
  bool fOutX;
  bool fInX;
  bool fErrorChar;
  bool fNull;
  std::uint8_t fRtsControl;
  bool fAbortOnError;
  std::uint16_t XonLim;
  std::uint16_t XoffLim;
  std::uint8_t ByteSize;
  std::uint8_t Parity;
  std::uint8_t StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
};

constexpr std::uint8_t kNoParity = 0;
constexpr std::uint8_t kOneStopBit = 0;
constexpr std::uint8_t kDtrControlEnable = 1;
constexpr std::uint8_t kRtsControlEnable = 1;

struct CommTimeouts {
  std::uint32_t ReadIntervalTimeout;
  std::uint32_t ReadTotalTimeoutMultiplier;
  std::uint32_t ReadTotalTimeoutConstant;
  std::uint32_t WriteTotalTimeoutMultiplier;
  std::uint32_t WriteTotalTimeoutConstant;
};

bool get_comm_state(Handle port, CommState& state);
bool set_comm_state(Handle port, const CommState& state);
bool set_comm_timeouts(Handle port, const CommTimeouts& timeouts);

// The count of received bytes waiting in the driver's input queue
// (ClearCommError's cbInQue); false on failure.
bool comm_input_waiting(Handle port, std::uint32_t& count);

}  // namespace platform
