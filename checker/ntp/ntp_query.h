// Asking an NTP server a few times, a second apart: each request's exchange
// timed by this PC's clock, each datagram that comes back judged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "checker/ntp/ntp_packet.h"
#include "checker/ntp/ntp_time.h"
#include "platform/udp.h"

constexpr int kNtpRequests = 5;
constexpr std::uint16_t kNtpPort = 123;
// An answer later than this is lost: NTP servers answer in milliseconds.
constexpr std::uint32_t kNtpWaitMs = 1000;
constexpr std::uint32_t kNtpSpacingMs = 1000;

enum class NtpRoundEnd { kAnswered, kLost, kRefused, kNotSent };

// One request and what came back for it.
struct NtpRound {
  NtpRoundEnd end = NtpRoundEnd::kNotSent;
  NtpVerdict verdict = NtpVerdict::kUsable;  // of the answer, when answered
  NtpAnswer answer;
  NtpSample sample;
  int strays = 0;  // datagrams that answered no request of this round; of the last:
  NtpVerdict strayVerdict = NtpVerdict::kUsable;
  NtpAnswer stray;
  std::size_t straySize = 0;
};

struct NtpQuery {
  platform::UdpResult lookUp = platform::UdpResult::kFailed;
  char address[48] = {};  // the server's address, as looked up
  int rounds = 0;
  NtpRound round[kNtpRequests];
  bool preciseClock = true;  // this Windows reads its clock to 100 ns
};

// Called as each request's round ends (index from 1), so that a user sees
// the answers come; may be null.
using NtpRoundSeen = void (*)(int index, const NtpRound& round);

// Looks the host up and asks it kNtpRequests times, kNtpSpacingMs apart
// (fewer when it is unknown or nothing listens at the port).
void QueryNtpServer(const char* host, std::uint16_t port, NtpRoundSeen seen, NtpQuery& query);
