#include "clocksync/link/line_settings.h"

const char* ApplyLineSettings(platform::Handle port, std::uint32_t baudRate) {
  platform::CommState state{};
  if (!platform::get_comm_state(port, state)) return "GetCommState";
  state.BaudRate = baudRate;
  state.ByteSize = 8;
  state.Parity = platform::kNoParity;
  state.StopBits = platform::kOneStopBit;
  state.fBinary = true;
  state.fOutxCtsFlow = false;
  state.fOutxDsrFlow = false;
  state.fDtrControl = platform::kDtrControlEnable;
  state.fDsrSensitivity = false;
  state.fOutX = false;
  state.fInX = false;
  state.fRtsControl = platform::kRtsControlEnable;
  if (!platform::set_comm_state(port, state)) return "SetCommState";
  if (!platform::set_comm_timeouts(port, kLineReadTimeouts)) return "SetCommTimeouts";
  return nullptr;
}
