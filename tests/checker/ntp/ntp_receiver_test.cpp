// TockwiseCheck --ntp with a receiver: when the server gives no time, or the
// PC clock is set while the receiver is measured, no delay is taken and
// nothing is written. (The offset it writes against the true delay is in
// tests/figures: OffsetByAServerAgainstTheTrueDelay.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/run_check.h"
#include "platform/clock.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_serial.h"
#include "platform/sim/sim_udp.h"
#include "tests/clocksync/nmea_sentence.h"

namespace {

constexpr int kPort = 4;
constexpr char kIni[] = "C:\\Tockwise\\Tockwise.ini";
constexpr char kAddress[] = "192.168.1.10";

// 12:00:00 at the time base's 0, as the simulation starts: a GGA a second,
// its line feed 300 ms after its second at 9600 bd.
void AddReceiver() {
  sim::add_serial_port(kPort);
  sim::set_sender_baud(kPort, 9600);
  const std::uint64_t byteUs = sim::byte_time_us(9600);
  for (int second = 0; second < 120; ++second) {
    char time[16];
    std::snprintf(time, sizeof time, "12%02d%02d.00", second / 60, second % 60);
    const std::string line = NmeaSentence(std::string("GPGGA,") + time +
                                          ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    const std::uint64_t lineFeedUs = static_cast<std::uint64_t>(second) * 1000000u + 300000u;
    sim::feed_bytes(kPort, line, lineFeedUs - (line.size() - 1) * byteUs, byteUs);
  }
}

TEST(NtpWithReceiver, NoDelayTakenWithoutTheServersTime) {
  struct Row {
    const char* name;
    sim::NtpServer server;
    bool stepDuringListen;  // the PC clock set 2 s on while the receiver is heard
    int exitCode;
    const char* said;
    bool searched;  // the ports were tried
  } rows[] = {
      {"a silent server", sim::NtpServer{}, false, 5,
       "No answer from gps-pc (192.168.1.10) at port 123 to 5 requests:", false},
      {"an unsynchronised server",
       [] {
         sim::NtpServer s;
         s.first = 0xE4;
         return s;
       }(),
       false, 6, "The server says that its clock is not synchronised (leap indicator 3):", false},
      {"the PC clock set meanwhile", sim::NtpServer{}, true, 5,
       "ms since the first time: something set\nthe clock while the receiver was measured", true},
  };
  rows[0].server.silent = true;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    sim::make_directory("C:\\Tockwise");
    sim::add_host("gps-pc", kAddress);
    sim::set_ntp_server(kAddress, 123, row.server);
    AddReceiver();
    if (row.stepDuringListen) {
      sim::schedule_at_us(12000000, [] {
        platform::SystemTime later{2024, 3, 2, 5, 12, 0, 14, 0};
        sim::set_utc(later);
      });
    }
    std::vector<char*> argv{const_cast<char*>("TockwiseCheck.exe"),
                            const_cast<char*>("--port"),
                            const_cast<char*>("4"),
                            const_cast<char*>("--ntp"),
                            const_cast<char*>("gps-pc"),
                            const_cast<char*>("--write"),
                            const_cast<char*>("--ini"),
                            const_cast<char*>(kIni)};
    EXPECT_EQ(RunCheck(static_cast<int>(argv.size()), argv.data()), row.exitCode);
    const std::string& out = sim::stdout_text();
    EXPECT_NE(out.find(row.said), std::string::npos) << out;
    EXPECT_EQ(out.find("For Tockwise.ini"), std::string::npos) << out;
    EXPECT_EQ(out.find("COM4: NMEA at 9600 bd") != std::string::npos, row.searched) << out;
    EXPECT_FALSE(sim::file_exists(kIni));
  }
}

}  // namespace
