// The UDP contract's responder on Win32: a thread with a socket on 127.0.0.1.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "tests/platform/udp_fixture.h"

namespace fixture {
namespace {

struct Responder {
  SOCKET own = INVALID_SOCKET;
  SOCKET other = INVALID_SOCKET;
  std::vector<std::uint8_t> answer;
  bool fromOtherPort = false;
  HANDLE thread = nullptr;
};
Responder responder;

SOCKET BoundSocket(std::uint16_t& port) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return s;
}

DWORD WINAPI Serve(void*) {
  char request[1024];
  for (;;) {
    sockaddr_in from{};
    int length = sizeof from;
    if (recvfrom(responder.own, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from),
                 &length) < 0) {
      return 0;  // the socket was closed: stop
    }
    if (responder.answer.empty()) continue;
    const SOCKET out = responder.fromOtherPort ? responder.other : responder.own;
    sendto(out, reinterpret_cast<const char*>(responder.answer.data()),
           static_cast<int>(responder.answer.size()), 0, reinterpret_cast<sockaddr*>(&from),
           length);
  }
}

}  // namespace

std::uint16_t StartResponder(const std::vector<std::uint8_t>& answer, bool fromOtherPort) {
  std::uint16_t port = 0;
  std::uint16_t otherPort = 0;
  responder.own = BoundSocket(port);
  responder.other = BoundSocket(otherPort);
  responder.answer = answer;
  responder.fromOtherPort = fromOtherPort;
  responder.thread = CreateThread(nullptr, 0, Serve, nullptr, 0, nullptr);
  return port;
}

void StopResponder() {
  closesocket(responder.own);
  closesocket(responder.other);
  WaitForSingleObject(responder.thread, 5000);
  CloseHandle(responder.thread);
  responder = Responder{};
}

std::uint16_t ClosedPort() {
  std::uint16_t port = 0;
  closesocket(BoundSocket(port));
  return port;
}

}  // namespace fixture
