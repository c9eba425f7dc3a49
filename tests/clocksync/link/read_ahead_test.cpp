// Reading ahead of the framing over a simulated COM port: what the queue is
// known to hold is taken in one read that returns at once, and a byte that
// is not yet there is read as it arrives, never after a read time-out that
// asked for more than was queued.
#include "clocksync/link/read_ahead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/serial.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_serial.h"

namespace {

struct Feed {
  std::uint64_t atUs;
  std::string bytes;  // all at once
};

TEST(ReadAhead, TakesWhatIsQueuedAndWaitsOnlyForWhatIsNot) {
  const std::string ten = "0123456789";
  const std::string many(300, 'm');
  struct Row {
    const char* name;
    std::vector<Feed> feeds;
    bool lookFirst;  // the framing asked for the queue's count before reading
    std::size_t wanted;
    std::string got;
    ByteRead last;  // of the last read
    std::uint64_t endUs;
    int reads;
  } rows[] = {
      {"a byte a few ms after the queued ones is read as it arrives",
       {{0, ten}, {5000, "Z"}},
       true,
       11,
       ten + "Z",
       ByteRead::kByte,
       5000,
       2},
      {"more than 256 queued: two reads, both at once",
       {{0, many}},
       true,
       300,
       many,
       ByteRead::kByte,
       0,
       2},
      {"the queue not looked at: the first read takes one byte",
       {{0, ten}},
       false,
       1,
       "0",
       ByteRead::kByte,
       0,
       1},
      {"then the look after it finds the rest, read in one go",
       {{0, ten}},
       false,
       10,
       ten,
       ByteRead::kByte,
       0,
       2},
      {"nothing arrives: the read waits its 50 ms", {}, true, 1, "", ByteRead::kNone, 50000, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    sim::reset();
    sim::add_serial_port(1);
    const platform::Handle port =
        platform::create_file("COM1", platform::kGenericRead, 0, platform::kOpenExisting, 0);
    ASSERT_NE(port, platform::kInvalidHandle);
    ASSERT_TRUE(platform::set_comm_timeouts(port, platform::CommTimeouts{50, 0, 50, 0, 0}));
    for (const Feed& feed : row.feeds) sim::feed_bytes(1, feed.bytes, feed.atUs, 0);
    ReadAhead ahead;
    ResetReadAhead(ahead);
    std::uint32_t waiting = 0;
    if (row.lookFirst) {
      ASSERT_TRUE(ReadAheadWaiting(ahead, port, waiting));
    }
    const int readsBefore = sim::serial_port(1).reads;
    std::string got;
    ByteRead last = ByteRead::kNone;
    for (std::size_t i = 0; i < row.wanted; ++i) {
      char byte = 0;
      last = ReadAheadByte(ahead, port, byte);
      if (last != ByteRead::kByte) break;
      got += byte;
    }
    EXPECT_EQ(got, row.got);
    EXPECT_EQ(last, row.last);
    EXPECT_EQ(sim::now_us(), row.endUs);
    EXPECT_EQ(sim::serial_port(1).reads - readsBefore, row.reads);
    platform::close_handle(port);
  }
}

}  // namespace
