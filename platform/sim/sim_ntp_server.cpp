// The simulated NTP server: its clock is the true time plus an offset, its
// answers are written byte by byte, and its faults are a test's to choose.
#include <cstring>
#include <memory>

#include "platform/sim/sim.h"
#include "platform/sim/sim_udp.h"

namespace {

constexpr std::uint64_t kUnitsPerSecond = 10000000;
constexpr std::uint64_t kSeconds1601To1900 = 9435484800ull;

// 100-ns units since 1601 as an NTP timestamp (seconds since 1900, modulo 2^32).
std::uint64_t NtpAt(std::uint64_t units) {
  const std::uint64_t seconds = (units / kUnitsPerSecond - kSeconds1601To1900) & 0xFFFFFFFFu;
  const std::uint64_t fraction = ((units % kUnitsPerSecond) << 32) / kUnitsPerSecond;
  return seconds << 32 | fraction;
}

void Put(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t stamp) {
  for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<std::uint8_t>(stamp >> (56 - 8 * i));
}

std::uint64_t ServerUnitsAt(const sim::NtpServer& model, std::uint64_t baseUs) {
  const std::uint64_t trueNow = sim::true_utc_100ns() - sim::now_us() * 10 + baseUs * 10;
  return trueNow + static_cast<std::uint64_t>(model.clockOffsetUs * 10);
}

std::vector<std::uint8_t> Answer(const sim::NtpServer& model,
                                 const std::vector<std::uint8_t>& request,
                                 std::uint64_t reachedUs) {
  std::vector<std::uint8_t> bytes(48, 0);
  bytes[0] = model.first;
  bytes[1] = model.stratum;
  bytes[2] = 6;     // poll
  bytes[3] = 0xEC;  // precision, 2^-20 s
  std::memcpy(&bytes[12], model.referenceId, 4);
  const std::uint64_t receive = NtpAt(ServerUnitsAt(model, reachedUs));
  Put(bytes, 16, receive - (std::uint64_t{16} << 32));  // reference: 16 s ago
  for (int i = 0; i < 8 && request.size() >= 48; ++i) bytes[24 + i] = request[40 + i];
  if (model.wrongOrigin) bytes[31] ^= 0x5A;
  Put(bytes, 32, receive);
  Put(bytes, 40, NtpAt(ServerUnitsAt(model, reachedUs + model.holdUs)));
  bytes.resize(model.size, 0);
  return bytes;
}

}  // namespace

namespace sim {

void set_ntp_server(const std::string& address, std::uint16_t port, const NtpServer& model) {
  auto requests = std::make_shared<int>(0);
  set_udp_server(
      address, port, model.outUs,
      [model, requests](const std::vector<std::uint8_t>& request, std::uint64_t reachedUs) {
        std::vector<UdpDatagram> answers;
        if (model.silent || (*requests)++ % model.answerEvery != 0) return answers;
        const std::uint64_t arrives = reachedUs + model.holdUs + model.backUs + model.lateUs;
        answers.push_back(UdpDatagram{Answer(model, request, reachedUs), arrives});
        return answers;
      });
}

}  // namespace sim
