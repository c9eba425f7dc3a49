// Controls of the simulated network, for tests only. Datagrams travel on the
// time base: a server takes a request when it reaches it and says which
// answers go back and when each reaches the sender.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/udp.h"

namespace sim {

// A name the look-up finds, with its address. Addresses themselves
// ("192.168.1.10", "::1") are found as they are; "localhost" is 127.0.0.1.
void add_host(const std::string& name, const std::string& address);

struct UdpDatagram {
  std::vector<std::uint8_t> bytes;
  std::uint64_t arrivesUs = 0;  // on the time base, at the sender
};

// Given a request and the time it reached the server, the answers.
using UdpServer = std::function<std::vector<UdpDatagram>(const std::vector<std::uint8_t>& request,
                                                         std::uint64_t reachedUs)>;

// Serves address:port; a request reaches it oneWayUs after it was sent. A
// datagram to a port of a known host (added, or 127.0.0.1) where nothing is
// served is refused, as that host's system says so; to any other address it
// goes unanswered.
void set_udp_server(const std::string& address, std::uint16_t port, std::uint32_t oneWayUs,
                    UdpServer server);
// Every datagram sent, in order.
const std::vector<std::vector<std::uint8_t>>& udp_sent();

// An NTP server whose clock and answers a test sets. Its clock is the true
// time (true_utc_100ns) plus clockOffsetUs; each answer is written byte by
// byte as a server puts it on the wire.
struct NtpServer {
  std::int64_t clockOffsetUs = 0;
  std::uint32_t outUs = 250;   // the way there
  std::uint32_t holdUs = 30;   // from its receive to its transmit timestamp
  std::uint32_t backUs = 250;  // the way back
  std::uint8_t first = 0x24;   // leap indicator 0, version 4, mode 4
  std::uint8_t stratum = 1;
  char referenceId[4] = {'G', 'P', 'S', 0};
  std::uint32_t size = 48;   // bytes sent: fewer is a short packet
  bool wrongOrigin = false;  // its origin timestamp is not the request's
  bool silent = false;       // never answers
  std::uint64_t lateUs = 0;  // each answer this much later
  int answerEvery = 1;       // answers one request in this many (the others are lost)
};
void set_ntp_server(const std::string& address, std::uint16_t port, const NtpServer& model);

}  // namespace sim
