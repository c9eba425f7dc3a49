// What TockwiseCheck's NTP query relies on from the UDP area, on both faces:
// an address is found as it is and localhost as 127.0.0.1; an answer arrives
// whole and unpadded, a longer one cut to the buffer; the socket takes
// datagrams from its peer's port alone; silence ends at the wait, and a
// closed port never gives an answer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/udp.h"
#include "tests/platform/udp_fixture.h"

namespace {

using platform::UdpResult;

constexpr std::uint32_t kWaitMs = 400;

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

TEST(UdpContract, LooksUpAddressesAndLocalhost) {
  struct Row {
    const char* host;
    const char* text;
  } rows[] = {{"127.0.0.1", "127.0.0.1"}, {"localhost", "127.0.0.1"}, {"::1", "::1"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.host);
    platform::UdpPeer peer;
    ASSERT_EQ(platform::udp_look_up(row.host, 123, peer), UdpResult::kOk);
    EXPECT_STREQ(peer.text, row.text);
    EXPECT_GT(peer.length, 0u);
  }
}

struct Exchange {
  UdpResult result;
  std::vector<std::uint8_t> bytes;
  std::uint32_t waitedMs;
};

// One request to 127.0.0.1:port and the wait for its answer.
Exchange Ask(std::uint16_t port, std::size_t capacity) {
  platform::UdpPeer peer;
  EXPECT_EQ(platform::udp_look_up("127.0.0.1", port, peer), UdpResult::kOk);
  const platform::Handle socket = platform::udp_open(peer);
  EXPECT_NE(socket, platform::kInvalidHandle);
  const std::uint8_t request[48] = {0x23};
  EXPECT_TRUE(platform::udp_send(socket, request, sizeof request));
  std::vector<std::uint8_t> buffer(capacity, 0xEE);
  std::size_t received = 0;
  const std::uint32_t before = platform::tick_count();
  const UdpResult result =
      platform::udp_receive(socket, buffer.data(), buffer.size(), kWaitMs, received);
  const std::uint32_t waited = platform::tick_count() - before;
  platform::udp_close(socket);
  buffer.resize(received);
  return Exchange{result, buffer, waited};
}

TEST(UdpContract, AnswersArriveAsTheyWereSent) {
  struct Row {
    const char* name;
    std::size_t answerSize;
    std::size_t capacity;
    std::size_t received;
  } rows[] = {
      {"a 48-byte answer", 48, 512, 48},
      {"a short one is not padded", 20, 512, 20},
      {"a longer one is cut to the buffer", 600, 512, 512},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<std::uint8_t> answer = Pattern(row.answerSize);
    const Exchange got = Ask(fixture::StartResponder(answer, false), row.capacity);
    fixture::StopResponder();
    ASSERT_EQ(got.result, UdpResult::kOk);
    ASSERT_EQ(got.bytes.size(), row.received);
    EXPECT_EQ(std::memcmp(got.bytes.data(), answer.data(), row.received), 0);
  }
}

// A fault would return at once or wait for ever: the bounds are far apart.
TEST(UdpContract, NoAnswerEndsAtTheWait) {
  struct Row {
    const char* name;
    std::vector<std::uint8_t> answer;
    bool fromOtherPort;
  } rows[] = {
      {"a silent peer", {}, false},
      {"an answer from another port is not taken", Pattern(48), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Exchange got = Ask(fixture::StartResponder(row.answer, row.fromOtherPort), 512);
    fixture::StopResponder();
    EXPECT_EQ(got.result, UdpResult::kTimedOut);
    EXPECT_GE(got.waitedMs, kWaitMs - 20);
    EXPECT_LT(got.waitedMs, kWaitMs + 5000);
  }
}

TEST(UdpContract, ClosedPortGivesNoAnswer) {
  const Exchange got = Ask(fixture::ClosedPort(), 512);
  EXPECT_TRUE(got.result == UdpResult::kRefused || got.result == UdpResult::kTimedOut)
      << static_cast<int>(got.result);
  EXPECT_TRUE(got.bytes.empty());
  EXPECT_LT(got.waitedMs, kWaitMs + 5000);
}

}  // namespace
