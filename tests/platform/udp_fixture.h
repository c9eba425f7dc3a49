// A responder on 127.0.0.1 for the UDP contract test, on the face the test is
// built for: the platform seam only asks, it never serves.
#pragma once

#include <cstdint>
#include <vector>

namespace fixture {

// Answers each datagram with answer (nothing when it is empty), from its own
// port or, with fromOtherPort, from another one. Returns its port.
std::uint16_t StartResponder(const std::vector<std::uint8_t>& answer, bool fromOtherPort);
void StopResponder();

// A port on 127.0.0.1 where nothing listens.
std::uint16_t ClosedPort();

}  // namespace fixture
