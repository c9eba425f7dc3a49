// The simulated network: hosts, servers on ports, sockets with their queues.
#include "platform/sim/sim_udp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/files.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace {

using sim::internal::HandleKind;

struct Service {
  std::uint32_t oneWayUs = 0;
  sim::UdpServer server;
};

struct Socket {
  std::string address;
  std::uint16_t port = 0;
  std::vector<sim::UdpDatagram> waiting;  // answers on their way, any order
  bool refused = false;                   // the peer's system said nothing listens
};

struct Network {
  std::map<std::string, std::string> hosts{{"localhost", "127.0.0.1"}};
  std::map<std::pair<std::string, std::uint16_t>, Service> services;
  std::map<int, Socket> sockets;
  int nextSocket = 1;
  std::vector<std::vector<std::uint8_t>> sent;
};

Network& network() {
  static Network n;
  return n;
}

bool close_socket(int object) {
  return network().sockets.erase(object) > 0;
}

void reset_network() {
  network() = Network{};
  sim::internal::register_closer(HandleKind::kSocket, close_socket);
}
const sim::ResetHook networkReset(reset_network);

// [0-9.]+ with three dots, or anything with a colon: an address as it is.
bool IsAddress(const std::string& host) {
  if (host.find(':') != std::string::npos) return true;
  return !host.empty() && std::count(host.begin(), host.end(), '.') == 3 &&
         host.find_first_not_of("0123456789.") == std::string::npos;
}

bool KnownHost(const std::string& address) {
  if (address == "127.0.0.1" || address == "::1") return true;
  for (const auto& entry : network().hosts) {
    if (entry.second == address) return true;
  }
  return false;
}

std::vector<sim::UdpDatagram>::iterator Earliest(Socket& socket) {
  return std::min_element(socket.waiting.begin(), socket.waiting.end(),
                          [](const sim::UdpDatagram& a, const sim::UdpDatagram& b) {
                            return a.arrivesUs < b.arrivesUs;
                          });
}

Socket* FindSocket(platform::Handle handle) {
  int object = 0;
  if (!sim::internal::find_handle(handle, HandleKind::kSocket, object)) return nullptr;
  auto it = network().sockets.find(object);
  return it == network().sockets.end() ? nullptr : &it->second;
}

}  // namespace

namespace sim {

void add_host(const std::string& name, const std::string& address) {
  network().hosts[name] = address;
}

void set_udp_server(const std::string& address, std::uint16_t port, std::uint32_t oneWayUs,
                    UdpServer server) {
  network().services[{address, port}] = Service{oneWayUs, std::move(server)};
}

const std::vector<std::vector<std::uint8_t>>& udp_sent() {
  return network().sent;
}

}  // namespace sim

namespace platform {

UdpResult udp_look_up(const char* host, std::uint16_t port, UdpPeer& peer) {
  peer = UdpPeer{};
  std::string address = host;
  if (!IsAddress(address)) {
    auto it = network().hosts.find(address);
    if (it == network().hosts.end()) return UdpResult::kUnknownHost;
    address = it->second;
  }
  if (address.size() >= sizeof peer.text) return UdpResult::kFailed;
  std::snprintf(peer.text, sizeof peer.text, "%s", address.c_str());
  peer.address[0] = static_cast<std::uint8_t>(port >> 8);
  peer.address[1] = static_cast<std::uint8_t>(port);
  peer.length = 2;
  return UdpResult::kOk;
}

Handle udp_open(const UdpPeer& peer) {
  if (peer.length == 0) return kInvalidHandle;
  Socket socket;
  socket.address = peer.text;
  socket.port = static_cast<std::uint16_t>(peer.address[0] << 8 | peer.address[1]);
  const int object = network().nextSocket++;
  network().sockets[object] = socket;
  return sim::internal::new_handle(HandleKind::kSocket, object);
}

bool udp_send(Handle handle, const std::uint8_t* bytes, std::size_t size) {
  Socket* socket = FindSocket(handle);
  if (socket == nullptr) return false;
  std::vector<std::uint8_t> request(bytes, bytes + size);
  network().sent.push_back(request);
  auto it = network().services.find({socket->address, socket->port});
  if (it == network().services.end()) {
    socket->refused = KnownHost(socket->address);
    return true;
  }
  const Service& service = it->second;
  for (sim::UdpDatagram& answer : service.server(request, sim::now_us() + service.oneWayUs)) {
    socket->waiting.push_back(std::move(answer));
  }
  return true;
}

UdpResult udp_receive(Handle handle, std::uint8_t* buffer, std::size_t capacity,
                      std::uint32_t waitMs, std::size_t& received) {
  received = 0;
  Socket* socket = FindSocket(handle);
  if (socket == nullptr) return UdpResult::kFailed;
  if (socket->refused) {
    socket->refused = false;
    return UdpResult::kRefused;
  }
  const std::uint64_t deadline = sim::now_us() + std::uint64_t{waitMs} * 1000;
  auto first = Earliest(*socket);
  if (first == socket->waiting.end() || first->arrivesUs > deadline) {
    sim::advance_us(deadline - sim::now_us());
    return UdpResult::kTimedOut;
  }
  if (first->arrivesUs > sim::now_us()) sim::advance_us(first->arrivesUs - sim::now_us());
  first = Earliest(*socket);  // what ran meanwhile may have changed the queue
  received = std::min(capacity, first->bytes.size());
  std::memcpy(buffer, first->bytes.data(), received);
  socket->waiting.erase(first);
  return UdpResult::kOk;
}

void udp_close(Handle handle) {
  close_handle(handle);
}

}  // namespace platform
