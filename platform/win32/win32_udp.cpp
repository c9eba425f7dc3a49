// UDP on Win32, through Winsock 2.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstring>

#include "platform/udp.h"

namespace platform {
namespace {

// Winsock is started once, by the first look-up, and left to the process's end.
bool started = false;

bool StartWinsock() {
  if (started) return true;
  WSADATA data;
  started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  return started;
}

// An IPv4 address where the name has one, else the first address given.
const addrinfo* Preferred(const addrinfo* found) {
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_family == AF_INET) return a;
  }
  return found;
}

SOCKET AsSocket(Handle socket) {
  return static_cast<SOCKET>(socket);
}

}  // namespace

UdpResult udp_look_up(const char* host, std::uint16_t port, UdpPeer& peer) {
  peer = UdpPeer{};
  if (!StartWinsock()) return UdpResult::kFailed;
  char service[8];
  std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port));
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, service, &hints, &found) != 0 || found == nullptr) {
    return UdpResult::kUnknownHost;
  }
  const addrinfo* chosen = Preferred(found);
  UdpResult result = UdpResult::kFailed;
  if (chosen->ai_addrlen <= sizeof peer.address) {
    std::memcpy(peer.address, chosen->ai_addr, chosen->ai_addrlen);
    peer.length = static_cast<std::uint32_t>(chosen->ai_addrlen);
    if (getnameinfo(chosen->ai_addr, static_cast<int>(chosen->ai_addrlen), peer.text,
                    sizeof peer.text, nullptr, 0, NI_NUMERICHOST) != 0) {
      std::snprintf(peer.text, sizeof peer.text, "%s", host);
    }
    result = UdpResult::kOk;
  }
  freeaddrinfo(found);
  return result;
}

Handle udp_open(const UdpPeer& peer) {
  if (!StartWinsock() || peer.length == 0) return kInvalidHandle;
  const auto* address = reinterpret_cast<const sockaddr*>(peer.address);
  const SOCKET s = socket(address->sa_family, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) return kInvalidHandle;
  // Connected, the socket takes datagrams from the peer alone, and an ICMP
  // "port unreachable" ends the next receive with WSAECONNRESET.
  if (connect(s, address, static_cast<int>(peer.length)) != 0) {
    closesocket(s);
    return kInvalidHandle;
  }
  return static_cast<Handle>(s);
}

bool udp_send(Handle socket, const std::uint8_t* bytes, std::size_t size) {
  const int sent =
      send(AsSocket(socket), reinterpret_cast<const char*>(bytes), static_cast<int>(size), 0);
  return sent == static_cast<int>(size);
}

UdpResult udp_receive(Handle socket, std::uint8_t* buffer, std::size_t capacity,
                      std::uint32_t waitMs, std::size_t& received) {
  received = 0;
  const SOCKET s = AsSocket(socket);
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  timeval wait{static_cast<long>(waitMs / 1000), static_cast<long>(waitMs % 1000 * 1000)};
  const int ready = select(0, &readable, nullptr, nullptr, &wait);
  if (ready == 0) return UdpResult::kTimedOut;
  if (ready < 0) return UdpResult::kFailed;
  const int got = recv(s, reinterpret_cast<char*>(buffer), static_cast<int>(capacity), 0);
  if (got >= 0) {
    received = static_cast<std::size_t>(got);
    return UdpResult::kOk;
  }
  switch (WSAGetLastError()) {
    case WSAEMSGSIZE:  // the buffer holds its first capacity bytes
      received = capacity;
      return UdpResult::kOk;
    case WSAECONNRESET:
    case WSAECONNREFUSED:
      return UdpResult::kRefused;
    default:
      return UdpResult::kFailed;
  }
}

void udp_close(Handle socket) {
  closesocket(AsSocket(socket));
}

}  // namespace platform
