// Asking a server over UDP, as TockwiseCheck asks an NTP server: a host looked
// up, a socket that sends to that one peer and takes datagrams from it alone,
// an answer waited for. Winsock on Windows; only TockwiseCheck links this area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

namespace platform {

enum class UdpResult { kOk, kUnknownHost, kTimedOut, kRefused, kFailed };

// A peer as the look-up found it: its address as the system holds it, and as text.
struct UdpPeer {
  std::uint8_t address[32] = {};  // a sockaddr_in or sockaddr_in6
  std::uint32_t length = 0;
  char text[48] = {};  // "192.168.1.10", "::1"
};

// host: a name, an IPv4 address, or an IPv6 address without brackets. Where a
// name has both, its IPv4 address is taken (most site networks and their
// servers use it). kUnknownHost when the name is not found.
UdpResult udp_look_up(const char* host, std::uint16_t port, UdpPeer& peer);

// kInvalidHandle when no socket could be made.
Handle udp_open(const UdpPeer& peer);

bool udp_send(Handle socket, const std::uint8_t* bytes, std::size_t size);

// Waits up to waitMs for the next datagram from the peer: kOk with its size
// in received (of a longer one, its first capacity bytes), kTimedOut, or
// kRefused when the peer's system said that nothing listens at the port.
UdpResult udp_receive(Handle socket, std::uint8_t* buffer, std::size_t capacity,
                      std::uint32_t waitMs, std::size_t& received);

void udp_close(Handle socket);

}  // namespace platform
