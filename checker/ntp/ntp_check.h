// TockwiseCheck --ntp HOST[:PORT] alone: how far this PC's clock is from an
// NTP server's. Reads this PC's clock only; sets nothing.
#pragma once

#include <cstdint>

// Exit code: 0 the offset was measured, 5 no answer (or no such name),
// 6 the server is not synchronised, 7 what came back answers no request.
int RunNtpCheck(const char* host, std::uint16_t port);
