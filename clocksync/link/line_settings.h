// The line settings of the receiver's port: 8 data bits, no parity, one stop
// bit, no flow control, DTR and RTS on, the other DCB members as the driver
// has them; reads that return as soon as a byte is there and otherwise after
// about 50 ms.
#pragma once

#include <cstdint>

#include "platform/serial.h"
#include "platform/types.h"

constexpr platform::CommTimeouts kLineReadTimeouts{50, 0, 50, 0, 0};

// Applies the line settings at this speed and the read time-outs. Null when
// all took; otherwise the name of the call the driver refused (a read could
// then wait for ever), right after it failed, so its last error still holds.
const char* ApplyLineSettings(platform::Handle port, std::uint32_t baudRate);
