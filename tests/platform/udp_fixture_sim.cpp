// The UDP contract's responder on the simulation: a server on 127.0.0.1.
#include "platform/sim/sim_udp.h"
#include "tests/platform/udp_fixture.h"

namespace fixture {

std::uint16_t StartResponder(const std::vector<std::uint8_t>& answer, bool fromOtherPort) {
  constexpr std::uint16_t kPort = 40123;
  constexpr std::uint32_t kOneWayUs = 100;
  // The simulation delivers only what the peer sends from its own port.
  const bool answers = !answer.empty() && !fromOtherPort;
  sim::set_udp_server("127.0.0.1", kPort, kOneWayUs,
                      [answer, answers](const std::vector<std::uint8_t>&, std::uint64_t reachedUs) {
                        std::vector<sim::UdpDatagram> out;
                        if (answers) out.push_back(sim::UdpDatagram{answer, reachedUs + kOneWayUs});
                        return out;
                      });
  return kPort;
}

void StopResponder() {}

std::uint16_t ClosedPort() {
  return 40999;
}

}  // namespace fixture
