// The main loop's pause spent reading the receiver link: a read that fails
// in it gives the link up at once, and the next pass opens the port again.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "clocksync/receiver.h"
#include "clocksync/settings/state.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_serial.h"
#include "tests/clocksync/test_support.h"

namespace {

std::string Gga(const char* time) {
  return "$" +
         test::WithChecksum(std::string("GPGGA,") + time +
                            ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,,M,,") +
         "\r\n";
}

TEST(ReceiverPause, AReadFailingInThePauseGivesTheLinkUpAtOnce) {
  struct Row {
    const char* name;
    std::function<void()> fail;  // as the pause begins
  } rows[] = {
      // On Windows ClearCommError clears the error, and the next read would work.
      {"a line error, cleared 20 ms later",
       [] {
         sim::set_serial_fault(1, sim::SerialFault::kRead, true);
         sim::schedule_at_us(sim::now_us() + 20000,
                             [] { sim::set_serial_fault(1, sim::SerialFault::kRead, false); });
       }},
      {"the device pulled out", [] { sim::remove_serial_port(1); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    test::ResetProgramState();
    programState.baudRate = 4800;
    programState.syncIntervalMinutes = 0;
    std::snprintf(programState.logPath, sizeof programState.logPath, "C:\\Tockwise.log");
    sim::add_serial_port(1);
    sim::feed_bytes(1, Gga("120000"), 100000, sim::byte_time_us(4800));
    ServiceReceiverLink();
    ASSERT_EQ(sim::serial_open_names().size(), 1u);

    row.fail();
    const std::uint64_t start = sim::now_us();
    PauseReadingReceiver(100);
    EXPECT_EQ(sim::now_us() - start, 100000u);  // the rest of the pause is slept
    EXPECT_EQ(programState.portHandle, platform::kInvalidHandle);
    EXPECT_FALSE(sim::serial_presence("COM1").open);

    sim::add_serial_port(1);  // back, or still there
    sim::clear_stdout();
    sim::feed_bytes(1, Gga("120002"), 2000000, sim::byte_time_us(4800));
    ServiceReceiverLink();
    EXPECT_EQ(sim::serial_open_names().size(), 2u);
    EXPECT_NE(programState.portHandle, platform::kInvalidHandle);
    EXPECT_NE(sim::stdout_text().find("System time synchronized at 12:00:02z"), std::string::npos);
  }
}

}  // namespace
