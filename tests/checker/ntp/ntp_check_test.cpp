// TockwiseCheck --ntp HOST against simulated servers: the offset it prints
// against the one the test set, every refusal with its words and exit code,
// and the requests it sends.
#include "checker/ntp/ntp_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "checker/run_check.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_udp.h"

namespace {

constexpr char kAddress[] = "192.168.1.10";

struct CheckRun {
  int exitCode;
  std::string out;
};

CheckRun AskGpsPc() {
  std::vector<char*> argv{const_cast<char*>("TockwiseCheck.exe"), const_cast<char*>("--ntp"),
                          const_cast<char*>("gps-pc")};
  const int code = RunCheck(static_cast<int>(argv.size()), argv.data());
  return CheckRun{code, sim::stdout_text()};
}

// The median offset printed, in ms; NAN when none was.
double PrintedOffsetMs(const std::string& out) {
  const std::size_t at = out.find("This PC's clock against it: ");
  double ms = NAN;
  if (at != std::string::npos)
    std::sscanf(out.c_str() + at, "This PC's clock against it: %lf", &ms);
  return ms;
}

double PrintedLargestRoundTripMs(const std::string& out) {
  const std::size_t at = out.find("largest ");
  double ms = NAN;
  if (at != std::string::npos) std::sscanf(out.c_str() + at, "largest %lf", &ms);
  return ms;
}

sim::NtpServer Server(void (*change)(sim::NtpServer&)) {
  sim::NtpServer server;
  change(server);
  return server;
}

TEST(NtpCheck, OffsetAgainstTheServersClock) {
  struct Row {
    const char* name;
    sim::NtpServer server;
    double trueOffsetMs;  // the server's clock minus this PC's
    std::vector<const char*> expected;
  } rows[] = {
      {"the server 250 ms ahead",
       Server([](sim::NtpServer& s) { s.clockOffsetUs = 250000; }),
       250.0,
       {"  1: offset +250.0 ms, round trip 0.5 ms\n",
        "The server gps-pc (192.168.1.10): stratum 1, reference id GPS, leap indicator 0\n"
        "(no leap second announced).\n",
        "this PC's clock is 250.0 ms behind the server.\n", "(median of 5 answers;",
        "so this one to within 0.3 ms of the server's clock.\n"}},
      {"the server 3 s behind",
       Server([](sim::NtpServer& s) { s.clockOffsetUs = -3000000; }),
       -3000.0,
       {"this PC's clock is 3000.0 ms ahead of the server.\n"}},
      {"a leap second announced, stratum 2",
       Server([](sim::NtpServer& s) {
         s.first = 0x64;
         s.stratum = 2;
         const char id[4] = {'\xC0', '\xA8', 1, 1};
         std::copy(id, id + 4, s.referenceId);
       }),
       0.0,
       {"stratum 2, reference id 192.168.1.1, leap indicator 1\n"
        "(a leap second to be added at the end of the day).\n"}},
      // 9 ms out, 1 ms back: the offset is off by 4 ms, within half the round trip.
      {"a lopsided path",
       Server([](sim::NtpServer& s) {
         s.outUs = 9000;
         s.backUs = 1000;
       }),
       0.0,
       {"+4.0 ms"}},
      {"every other answer lost",
       Server([](sim::NtpServer& s) {
         s.clockOffsetUs = 400000;
         s.answerEvery = 2;
       }),
       400.0,
       {"  2: no answer within 1 s\n", "(median of 3 answers;"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    sim::add_host("gps-pc", kAddress);
    sim::set_ntp_server(kAddress, 123, row.server);
    const CheckRun run = AskGpsPc();
    EXPECT_EQ(run.exitCode, 0);
    const double offset = PrintedOffsetMs(run.out);
    const double bound = PrintedLargestRoundTripMs(run.out) / 2;
    std::printf("%-36s printed %+9.1f ms, true %+9.1f ms, bound %.1f ms\n", row.name, offset,
                row.trueOffsetMs, bound);
    EXPECT_LE(std::fabs(offset - row.trueOffsetMs), bound + 0.1) << run.out;
    for (const char* piece : row.expected)
      EXPECT_NE(run.out.find(piece), std::string::npos) << piece << run.out;
  }
}

TEST(NtpCheck, RequestsAreVersion4ClientsASecondApart) {
  sim::add_host("gps-pc", kAddress);
  sim::set_ntp_server(kAddress, 123, sim::NtpServer{});
  const std::uint64_t startUs = sim::now_us();
  AskGpsPc();
  const auto& sent = sim::udp_sent();
  ASSERT_EQ(sent.size(), 5u);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(sent[i].size(), 48u);
    EXPECT_EQ(sent[i][0], 0x23);
    if (i == 0) continue;
    std::uint32_t seconds[2] = {};
    for (int b = 0; b < 4; ++b) {
      seconds[0] = seconds[0] << 8 | sent[i - 1][40 + b];
      seconds[1] = seconds[1] << 8 | sent[i][40 + b];
    }
    EXPECT_EQ(seconds[1] - seconds[0], 1u);
  }
  EXPECT_LT(sim::now_us() - startUs, 6000000u);
}

TEST(NtpCheck, AcrossThe2036Wrap) {
  const platform::SystemTime beforeWrap{2036, 2, 4, 7, 6, 28, 14, 0};
  sim::set_utc(beforeWrap);
  sim::set_true_utc(beforeWrap);
  sim::add_host("gps-pc", kAddress);
  sim::NtpServer server;
  server.clockOffsetUs = 250000;
  sim::set_ntp_server(kAddress, 123, server);
  const CheckRun run = AskGpsPc();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NEAR(PrintedOffsetMs(run.out), 250.0, 0.3) << run.out;
  EXPECT_EQ(run.out.find("  3: offset +250.0 ms"), run.out.find("  3: offset")) << run.out;
}

TEST(NtpCheck, CoarseClockSaysSo) {
  sim::PcClock clock = sim::kIdealPcClock;
  clock.tickUs = 15625;
  clock.preciseReading = false;
  sim::set_pc_clock(clock);
  sim::add_host("gps-pc", kAddress);
  sim::NtpServer server;
  server.clockOffsetUs = -120000;
  sim::set_ntp_server(kAddress, 123, server);
  const CheckRun run = AskGpsPc();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_LE(std::fabs(PrintedOffsetMs(run.out) + 120.0), 16.0) << run.out;
  EXPECT_NE(run.out.find("in steps of about 16 ms (Windows 7)"), std::string::npos) << run.out;
}

TEST(NtpCheck, NoTimeIsTakenFromABadServer) {
  struct Row {
    const char* name;
    bool known;  // the name is found
    bool serves;
    sim::NtpServer server;
    int exitCode;
    std::vector<const char*> expected;
  } rows[] = {
      {"an unknown name",
       false,
       false,
       {},
       5,
       {"The name gps-pc was not found (neither by DNS nor in the hosts file)"}},
      {"nothing listens at the port",
       true,
       false,
       {},
       5,
       {"  1: refused: nothing listens at the port\n",
        "192.168.1.10 says that nothing answers at UDP port 123"}},
      {"silence",
       true,
       true,
       Server([](sim::NtpServer& s) { s.silent = true; }),
       5,
       {"  5: no answer within 1 s\n",
        "No answer from gps-pc (192.168.1.10) at port 123 to 5 requests:\nthat PC is off"}},
      {"leap indicator 3",
       true,
       true,
       Server([](sim::NtpServer& s) { s.first = 0xE4; }),
       6,
       {"  1: refused: leap indicator 3, the server's clock is not synchronised\n",
        "The server says that its clock is not synchronised (leap indicator 3):\nits time is not "
        "used."}},
      {"stratum 0",
       true,
       true,
       Server([](sim::NtpServer& s) {
         s.stratum = 0;
         const char id[4] = {0, 0, 0, 0};
         std::copy(id, id + 4, s.referenceId);
       }),
       6,
       {"  1: refused: stratum 0, the server's clock is not synchronised\n"}},
      {"stratum 16",
       true,
       true,
       Server([](sim::NtpServer& s) { s.stratum = 16; }),
       6,
       {"refused: stratum 16"}},
      {"kiss-of-death RATE",
       true,
       true,
       Server([](sim::NtpServer& s) {
         s.first = 0xE4;
         s.stratum = 0;
         std::copy("RATE", "RATE" + 4, s.referenceId);
       }),
       6,
       {"  1: refused: a kiss-of-death (RATE)\n\nThe server answered",
        "The server answered with a kiss-of-death (RATE): it asks this PC to ask\nless often."}},
      {"kiss-of-death DENY",
       true,
       true,
       Server([](sim::NtpServer& s) {
         s.stratum = 0;
         std::copy("DENY", "DENY" + 4, s.referenceId);
       }),
       6,
       {"kiss-of-death (DENY): it refuses to serve this\nPC."}},
      {"a wrong origin timestamp",
       true,
       true,
       Server([](sim::NtpServer& s) { s.wrongOrigin = true; }),
       7,
       {"  1: dropped 1 datagram that answers no request of this one: its origin timestamp is "
        "not this request's\n  1: no answer within 1 s\n",
        "What came back answers no request of this PC and is not taken as time; the\nlast: its "
        "origin timestamp is not this request's."}},
      {"a short packet",
       true,
       true,
       Server([](sim::NtpServer& s) { s.size = 40; }),
       7,
       {"a short packet (40 bytes; an NTP answer has 48)"}},
      {"a client's packet",
       true,
       true,
       Server([](sim::NtpServer& s) { s.first = 0x23; }),
       7,
       {"not a server's answer (mode 3)"}},
      // Each answer comes 1.5 s late, in the next request's wait: never taken for it.
      {"late answers",
       true,
       true,
       Server([](sim::NtpServer& s) { s.lateUs = 1500000; }),
       7,
       {"  2: dropped 1 datagram", "its origin timestamp is not this request's"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    if (row.known) sim::add_host("gps-pc", kAddress);
    if (row.serves) sim::set_ntp_server(kAddress, 123, row.server);
    const CheckRun run = AskGpsPc();
    EXPECT_EQ(run.exitCode, row.exitCode) << run.out;
    EXPECT_EQ(run.out.find("This PC's clock against it"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("offset +"), std::string::npos) << run.out;
    for (const char* piece : row.expected)
      EXPECT_NE(run.out.find(piece), std::string::npos) << piece << "\n" << run.out;
  }
}

}  // namespace
