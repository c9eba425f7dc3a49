// Serial ports on Win32: line settings, time-outs and the input queue.
#include <windows.h>

#include "platform/serial.h"

namespace platform {
namespace {

HANDLE native(Handle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

CommState FromDcb(const DCB& d) {
  CommState s{};
  s.BaudRate = d.BaudRate;
  s.fBinary = d.fBinary != 0;
  s.fParity = d.fParity != 0;
  s.fOutxCtsFlow = d.fOutxCtsFlow != 0;
  s.fOutxDsrFlow = d.fOutxDsrFlow != 0;
  s.fDtrControl = static_cast<std::uint8_t>(d.fDtrControl);
  s.fDsrSensitivity = d.fDsrSensitivity != 0;
  s.fTXContinueOnXoff = d.fTXContinueOnXoff != 0;
  s.fOutX = d.fOutX != 0;
  s.fInX = d.fInX != 0;
  s.fErrorChar = d.fErrorChar != 0;
  s.fNull = d.fNull != 0;
  s.fRtsControl = static_cast<std::uint8_t>(d.fRtsControl);
  s.fAbortOnError = d.fAbortOnError != 0;
  s.XonLim = d.XonLim;
  s.XoffLim = d.XoffLim;
  s.ByteSize = d.ByteSize;
  s.Parity = d.Parity;
  s.StopBits = d.StopBits;
  s.XonChar = d.XonChar;
  s.XoffChar = d.XoffChar;
  s.ErrorChar = d.ErrorChar;
  s.EofChar = d.EofChar;
  s.EvtChar = d.EvtChar;
  return s;
}

DCB ToDcb(const CommState& s) {
  DCB d{};
  d.DCBlength = sizeof(DCB);
  d.BaudRate = s.BaudRate;
  d.fBinary = s.fBinary;
  d.fParity = s.fParity;
  d.fOutxCtsFlow = s.fOutxCtsFlow;
  d.fOutxDsrFlow = s.fOutxDsrFlow;
  d.fDtrControl = s.fDtrControl;
  d.fDsrSensitivity = s.fDsrSensitivity;
  d.fTXContinueOnXoff = s.fTXContinueOnXoff;
  d.fOutX = s.fOutX;
  d.fInX = s.fInX;
  d.fErrorChar = s.fErrorChar;
  d.fNull = s.fNull;
  d.fRtsControl = s.fRtsControl;
  d.fAbortOnError = s.fAbortOnError;
  d.XonLim = s.XonLim;
  d.XoffLim = s.XoffLim;
  d.ByteSize = s.ByteSize;
  d.Parity = s.Parity;
  d.StopBits = s.StopBits;
  d.XonChar = s.XonChar;
  d.XoffChar = s.XoffChar;
  d.ErrorChar = s.ErrorChar;
  d.EofChar = s.EofChar;
  d.EvtChar = s.EvtChar;
  return d;
}

}  // namespace

bool get_comm_state(Handle port, CommState& state) {
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  if (!GetCommState(native(port), &dcb)) return false;
  state = FromDcb(dcb);
  return true;
}

bool set_comm_state(Handle port, const CommState& state) {
  DCB dcb = ToDcb(state);
  return SetCommState(native(port), &dcb) != 0;
}

bool set_comm_timeouts(Handle port, const CommTimeouts& timeouts) {
  COMMTIMEOUTS t{timeouts.ReadIntervalTimeout, timeouts.ReadTotalTimeoutMultiplier,
                 timeouts.ReadTotalTimeoutConstant, timeouts.WriteTotalTimeoutMultiplier,
                 timeouts.WriteTotalTimeoutConstant};
  return SetCommTimeouts(native(port), &t) != 0;
}

bool comm_input_waiting(Handle port, std::uint32_t& count) {
  DWORD errors = 0;
  COMSTAT status{};
  if (!ClearCommError(native(port), &errors, &status)) return false;
  count = status.cbInQue;
  return true;
}

}  // namespace platform
