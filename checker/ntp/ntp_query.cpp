#include "checker/ntp/ntp_query.h"

#include "platform/clock.h"

namespace {

// A datagram may carry a key id and a digest, or extension fields, after the
// 48 bytes; they are not read.
constexpr std::size_t kDatagramCapacity = 512;

NtpTimestamp NowNtp() {
  platform::FileTime now{};
  platform::get_precise_system_time(now);
  return NtpFromFileTimeUnits(std::uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime);
}

// Takes datagrams until the answer to this request, or until the wait ends.
// Anything that is not this request's answer (a late answer to an earlier
// one, a short packet, something else at the port) is counted and dropped.
void AwaitAnswer(platform::Handle socket, NtpTimestamp sent, std::uint32_t startTick,
                 NtpRound& round) {
  std::uint8_t datagram[kDatagramCapacity];
  for (;;) {
    const std::uint32_t waited = platform::tick_count() - startTick;
    if (waited >= kNtpWaitMs) return;
    std::size_t size = 0;
    const platform::UdpResult result =
        platform::udp_receive(socket, datagram, sizeof datagram, kNtpWaitMs - waited, size);
    const NtpTimestamp arrived = NowNtp();
    if (result == platform::UdpResult::kRefused) {
      round.end = NtpRoundEnd::kRefused;
      return;
    }
    if (result != platform::UdpResult::kOk) return;
    NtpAnswer answer;
    const NtpVerdict verdict = ReadNtpAnswer(datagram, size, sent, answer);
    if (RefusalKindOf(verdict) == NtpRefusalKind::kNotAnAnswer) {
      ++round.strays;
      round.strayVerdict = verdict;
      round.stray = answer;
      round.straySize = size;
      continue;
    }
    round.end = NtpRoundEnd::kAnswered;
    round.verdict = verdict;
    round.answer = answer;
    round.sample = SampleOf(NtpExchange{sent, answer.receive, answer.transmit, arrived});
    return;
  }
}

void AskOnce(platform::Handle socket, NtpRound& round) {
  round = NtpRound{};
  std::uint8_t request[kNtpPacketSize];
  const std::uint32_t startTick = platform::tick_count();
  const NtpTimestamp sent = NowNtp();
  BuildNtpRequest(sent, request);
  if (!platform::udp_send(socket, request, sizeof request)) return;
  round.end = NtpRoundEnd::kLost;
  AwaitAnswer(socket, sent, startTick, round);
}

void WaitOutSpacing(std::uint32_t startTick) {
  const std::uint32_t waited = platform::tick_count() - startTick;
  if (waited < kNtpSpacingMs) platform::sleep_ms(kNtpSpacingMs - waited);
}

}  // namespace

void QueryNtpServer(const char* host, std::uint16_t port, NtpRoundSeen seen, NtpQuery& query) {
  query = NtpQuery{};
  query.preciseClock = platform::precise_system_time_available();
  platform::UdpPeer peer;
  query.lookUp = platform::udp_look_up(host, port, peer);
  if (query.lookUp != platform::UdpResult::kOk) return;
  static_assert(sizeof query.address == sizeof peer.text, "the address fits");
  for (std::size_t i = 0; i < sizeof query.address; ++i) query.address[i] = peer.text[i];
  const platform::Handle socket = platform::udp_open(peer);
  if (socket == platform::kInvalidHandle) {
    query.lookUp = platform::UdpResult::kFailed;
    return;
  }
  for (int i = 0; i < kNtpRequests; ++i) {
    const std::uint32_t startTick = platform::tick_count();
    AskOnce(socket, query.round[i]);
    query.rounds = i + 1;
    if (seen != nullptr) seen(i + 1, query.round[i]);
    if (query.round[i].end == NtpRoundEnd::kRefused) break;  // nothing listens there
    // A server that says it is unsynchronised (or, with a kiss-of-death, not
    // to ask it again) gives no time this run: it is not asked again.
    if (query.round[i].end == NtpRoundEnd::kAnswered &&
        RefusalKindOf(query.round[i].verdict) == NtpRefusalKind::kUnsynchronised) {
      break;
    }
    if (i + 1 < kNtpRequests) WaitOutSpacing(startTick);
  }
  platform::udp_close(socket);
}
