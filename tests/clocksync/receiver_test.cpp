// The receiver link over simulated COM ports: opening and configuring the
// port, draining it, giving up a broken link, and one pass's link work.
#include "clocksync/receiver.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "clocksync/settings/state.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_serial.h"
#include "tests/clocksync/test_support.h"

namespace {

using sim::SerialFault;
using test::WithChecksum;

std::string Gga(const char* time) {
  return WithChecksum(std::string("GPGGA,") + time +
                      ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,,M,,");
}

std::string Message(const std::string& text) {
  const std::string t = text.substr(6, 6);
  return "System time synchronized at " + t.substr(0, 2) + ":" + t.substr(2, 2) + ":" +
         t.substr(4, 2) + "z (" + text + ")\n";
}

class ReceiverTest : public testing::Test {
 protected:
  void SetUp() override { Arrange(); }

  void Arrange() {
    sim::reset();
    test::ResetProgramState();
    programState.portIndex = 0;
    programState.baudRate = 4800;
    programState.syncIntervalMinutes = 0;
    std::snprintf(programState.logPath, sizeof programState.logPath, "C:\\sim\\Tockwise.log");
    sim::add_serial_port(1);
  }

  // Bytes on COM1 from atMs on the time base, at the line's pace.
  static void Feed(const std::string& bytes, std::uint64_t atMs, std::uint32_t baud = 4800) {
    sim::feed_bytes(1, bytes, atMs * 1000, sim::byte_time_us(baud));
  }

  static std::uint64_t NowMs() { return sim::now_us() / 1000; }
};

TEST_F(ReceiverTest, DeviceNameFromThePortIndex) {
  struct Row {
    std::int32_t portIndex;
    const char* name;
    int portPresent;  // the simulated port that exists, 0 for none
  } rows[] = {
      {0, "COM1", 1},
      {8, "COM9", 9},
      {9, "\\\\.\\COM10", 10},
      {99, "\\\\.\\COM100", 100},
      {-1, "COM0", 0},
      {-2, "COM-1", 0},
      {INT_MIN, "COM-2147483647", 0},
      {INT_MAX, "\\\\.\\COM2147483648", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Arrange();
    if (row.portPresent != 0) sim::add_serial_port(row.portPresent);
    programState.portIndex = row.portIndex;
    OpenReceiverPort();
    ASSERT_FALSE(sim::serial_open_names().empty());
    EXPECT_EQ(sim::serial_open_names().back(), row.name);
    EXPECT_EQ(programState.portHandle != platform::kInvalidHandle, row.portPresent != 0);
    if (row.portPresent == 0) continue;
    const sim::SerialOpenArguments args = sim::serial_port(row.portPresent).lastOpen;
    EXPECT_EQ(args.access, platform::kGenericRead);
    EXPECT_EQ(args.shareMode, 0u);  // no sharing: a second program cannot open it
    EXPECT_EQ(args.disposition, platform::kOpenExisting);
  }
}

// Every member, so that a difference names itself.
std::string Members(const platform::CommState& s) {
  char text[320];
  std::snprintf(text, sizeof text,
                "BaudRate %u fBinary %d fParity %d fOutxCtsFlow %d fOutxDsrFlow %d fDtrControl %d "
                "fDsrSensitivity %d fTXContinueOnXoff %d fOutX %d fInX %d fErrorChar %d fNull %d "
                "fRtsControl %d fAbortOnError %d XonLim %d XoffLim %d ByteSize %d Parity %d "
                "StopBits %d XonChar %d XoffChar %d ErrorChar %d EofChar %d EvtChar %d",
                s.BaudRate, s.fBinary, s.fParity, s.fOutxCtsFlow, s.fOutxDsrFlow, s.fDtrControl,
                s.fDsrSensitivity, s.fTXContinueOnXoff, s.fOutX, s.fInX, s.fErrorChar, s.fNull,
                s.fRtsControl, s.fAbortOnError, s.XonLim, s.XoffLim, s.ByteSize, s.Parity,
                s.StopBits, s.XonChar, s.XoffChar, s.ErrorChar, s.EofChar, s.EvtChar);
  return text;
}

TEST_F(ReceiverTest, LineSettingsAndTimeoutsLeaveTheOtherMembersAsReported) {
  // Every member holds a value the link would not set.
  const platform::CommState odd{300,  false, true, true, true, 2,    true, false,
                                true, true,  true, true, 3,    true, 111,  222,
                                5,    4,     1,    'a',  'b',  'c',  'd',  'e'};
  for (std::int32_t baud : {4800, 115200}) {
    SCOPED_TRACE(baud);
    Arrange();
    sim::set_driver_comm_state(1, odd);
    programState.baudRate = baud;
    OpenReceiverPort();
    platform::CommState expected = odd;
    expected.BaudRate = static_cast<std::uint32_t>(baud);
    expected.ByteSize = 8;
    expected.Parity = platform::kNoParity;
    expected.StopBits = platform::kOneStopBit;
    expected.fBinary = true;
    expected.fOutxCtsFlow = false;
    expected.fOutxDsrFlow = false;
    expected.fDtrControl = platform::kDtrControlEnable;
    expected.fDsrSensitivity = false;
    expected.fOutX = false;
    expected.fInX = false;
    expected.fRtsControl = platform::kRtsControlEnable;
    EXPECT_EQ(Members(sim::serial_port(1).state), Members(expected));
    const platform::CommTimeouts t = sim::serial_port(1).timeouts;
    EXPECT_EQ(t.ReadIntervalTimeout, 50u);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 50u);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 0u);
  }
}

TEST_F(ReceiverTest, DrainThrowsAwayWhatCameBeforeThePause) {
  Feed("$" + Gga("120000") + "\r\n", 0, 115200);  // queued when the port opens
  sim::advance_ms(100);
  const std::string arriving = "$" + Gga("120001") + "\r\n$" + Gga("120002") + "\r\n";
  Feed(arriving, 100);
  Feed("$" + Gga("120003") + "\r\n", 600);  // after a pause
  OpenReceiverPort();
  EXPECT_EQ(sim::serial_port(1).bytesQueued, 0u);
  // The drain ends with the first read of 50 ms that brings nothing.
  const std::uint64_t lastByteMs = 100 + arriving.size() * sim::byte_time_us(4800) / 1000;
  EXPECT_GE(NowMs(), lastByteMs + 50);
  EXPECT_LE(NowMs(), lastByteMs + 100);
  EXPECT_TRUE(ReadSentence());
  EXPECT_EQ(sim::stdout_text(), Message(Gga("120003")));
  EXPECT_EQ(sim::serial_port(1).unboundedReads, 0);
}

TEST_F(ReceiverTest, DrainIsBoundedOnALineThatNeverPauses) {
  struct Row {
    const char* name;
    std::uint64_t byteUs;
    std::uint64_t lowestMs, highestMs;
  } rows[] = {
      {"1 s at 115200 bd", sim::byte_time_us(115200), 1000, 1050},
      {"64 KiB at a megabyte a second", 1, 65, 66},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Arrange();
    std::string stream;
    for (int k = 0; k < 12000; ++k) {
      char time[16];
      std::snprintf(time, sizeof time, "%02d%02d%02d", 12 + k / 3600, k / 60 % 60, k % 60);
      stream += "$" + Gga(time) + "\r\n";
    }
    sim::feed_bytes(1, stream, 0, row.byteUs);
    OpenReceiverPort();
    EXPECT_GE(NowMs(), row.lowestMs);
    EXPECT_LE(NowMs(), row.highestMs);
    ASSERT_NE(programState.portHandle, platform::kInvalidHandle);
    // Framing goes on from the middle of the stream and soon sets the clock.
    for (int pass = 0; pass < 5 && sim::stdout_text().empty(); ++pass) {
      ServiceReceiverLink();
      platform::sleep_ms(100);
    }
    EXPECT_NE(sim::stdout_text().find("System time synchronized"), std::string::npos);
  }
}

TEST_F(ReceiverTest, AFailedStepGivesTheLinkUpAndTheNextPassStartsAfresh) {
  struct Row {
    const char* name;
    SerialFault fault;
    bool lineSettingsApplied;
  } rows[] = {
      {"CreateFileA", SerialFault::kOpen, false},
      {"GetCommState", SerialFault::kGetCommState, false},
      {"SetCommState", SerialFault::kSetCommState, false},
      {"SetCommTimeouts", SerialFault::kSetCommTimeouts, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Arrange();
    Feed("junk waiting in the queue", 0, 115200);
    sim::advance_ms(10);
    sim::set_serial_fault(1, row.fault, true);
    ServiceReceiverLink();
    EXPECT_EQ(programState.portHandle, platform::kInvalidHandle);
    EXPECT_FALSE(sim::serial_port(1).isOpen);
    EXPECT_EQ(sim::serial_port(1).state.BaudRate == 4800, row.lineSettingsApplied);
    EXPECT_EQ(sim::serial_port(1).bytesQueued, 25u);  // nothing drained, nothing read
    EXPECT_EQ(sim::serial_port(1).unboundedReads, 0);
    EXPECT_EQ(NowMs(), 10u);  // the pass did not wait on the port

    sim::set_serial_fault(1, row.fault, false);
    Feed("$" + Gga("120005") + "\r\n", 200);
    ServiceReceiverLink();
    EXPECT_NE(programState.portHandle, platform::kInvalidHandle);
    EXPECT_EQ(sim::serial_port(1).state.BaudRate, 4800u);
    EXPECT_EQ(sim::serial_port(1).timeouts.ReadTotalTimeoutConstant, 50u);
    EXPECT_EQ(sim::stdout_text(), Message(Gga("120005")));
  }
}

TEST_F(ReceiverTest, AMissingPortIsTriedOnEveryPass) {
  programState.portIndex = 2;  // COM3 is not there
  for (int pass = 0; pass < 3; ++pass) {
    ServiceReceiverLink();
    EXPECT_EQ(programState.portHandle, platform::kInvalidHandle);
  }
  EXPECT_EQ(sim::serial_open_names(), (std::vector<std::string>{"COM3", "COM3", "COM3"}));
  EXPECT_EQ(NowMs(), 0u);  // the read of a closed link fails at once
  sim::add_serial_port(3);
  ServiceReceiverLink();
  EXPECT_NE(programState.portHandle, platform::kInvalidHandle);
  EXPECT_EQ(sim::serial_port(3).opens, 1);
}

TEST_F(ReceiverTest, AFailedReadClosesTheLinkAndTheNextPassReopensIt) {
  Feed("$" + Gga("120010") + "\r\n", 100);
  Feed("$" + Gga("120011") + "\r\n", 1000);
  ServiceReceiverLink();  // opens and reads the first line
  EXPECT_EQ(sim::stdout_text(), Message(Gga("120010")));
  sim::clear_stdout();
  sim::fail_read_after(1, 20);  // the device fails in the middle of the second line
  ServiceReceiverLink();
  EXPECT_EQ(programState.portHandle, platform::kInvalidHandle);
  EXPECT_FALSE(sim::serial_port(1).isOpen);
  EXPECT_EQ(sim::stdout_text(), "");

  Feed("$" + Gga("120012") + "\r\n", 2000);
  ServiceReceiverLink();
  EXPECT_EQ(sim::serial_port(1).opens, 2);
  EXPECT_EQ(sim::serial_port(1).setStateCalls, 2);
  EXPECT_EQ(sim::stdout_text(), Message(Gga("120012")));

  sim::remove_serial_port(1);  // unplugged: the read fails, then every open
  ServiceReceiverLink();
  ServiceReceiverLink();
  EXPECT_EQ(programState.portHandle, platform::kInvalidHandle);
  EXPECT_EQ(sim::serial_port(1).opens, 2);
}

TEST_F(ReceiverTest, ASilentReceiverLeavesTheLinkOpen) {
  for (int pass = 0; pass < 3; ++pass) {
    const std::uint64_t start = NowMs();
    ServiceReceiverLink();
    EXPECT_NE(programState.portHandle, platform::kInvalidHandle);
    EXPECT_GE(NowMs() - start, 3050u);
    EXPECT_LE(NowMs() - start, 3050u + 50u);  // the first pass also drains
  }
  EXPECT_EQ(sim::serial_port(1).opens, 1);
}

TEST_F(ReceiverTest, SettingsFromTheLink) {
  struct Row {
    const char* name;
    std::string line;
    bool sets;
  } rows[] = {
      {"CR LF", "$" + Gga("123519") + "\r\n", true},
      {"LF alone", "$" + Gga("123519") + "\n", true},
      {"wrong checksum", "$" + Gga("123519") + "0\r\n", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Arrange();
    Feed(row.line, 500);
    ServiceReceiverLink();
    EXPECT_EQ(sim::stdout_text(), row.sets ? Message(Gga("123519")) : "");
  }
}

TEST_F(ReceiverTest, ALineThatWaitedTooLongDoesNotSetTheClock) {
  Feed("$" + Gga("120020") + "\r\n", 100);
  ServiceReceiverLink();
  sim::clear_stdout();
  Feed("$" + Gga("120021") + "\r\n", 500);  // arrives while the program is held up
  Feed("$" + Gga("120022") + "\r\n", 1800);
  sim::advance_ms(1500);
  ServiceReceiverLink();  // reads the old line: nothing happens
  EXPECT_EQ(sim::stdout_text(), "");
  ServiceReceiverLink();
  EXPECT_EQ(sim::stdout_text(), Message(Gga("120022")));
}

// What the driver's queue is known to hold is taken in one read; the framing
// still sees every byte once and in order.
TEST_F(ReceiverTest, QueuedBytesAreReadInFewCalls) {
  const std::string gsv = "$" + WithChecksum("GPGSV,3,1,11,08,75,303,44,07,66,172,51") + "\r\n";
  const std::string burst = gsv + gsv + gsv + "$" + Gga("120000") + "\r\n" + gsv + gsv + gsv + gsv;
  struct Row {
    const char* name;
    std::uint64_t byteUs;
    std::uint32_t chunkBytes;
    int mostReads;  // until the pass that read the last line feed ended
  } rows[] = {
      // A read waits for the first byte; the look after it finds the other 449,
      // read in two calls; the pause's two reads then find nothing more.
      {"a burst queued at once", 0, 0, 5},
      // Each chunk: a read that waits for it, a look at the queue, a read of the rest.
      {"115200 bd through a USB adapter's 64-byte chunks", sim::byte_time_us(115200), 64, 22},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Arrange();
    programState.baudRate = 115200;
    sim::set_serial_chunks(1, row.chunkBytes, 16000);
    OpenReceiverPort();
    const int readsBefore = sim::serial_port(1).reads;
    sim::feed_bytes(1, burst, sim::now_us() + 10000, row.byteUs);
    int reads = 0;
    for (int pass = 0; pass < 5 && reads == 0; ++pass) {
      ServiceReceiverLink();
      if (sim::delivered_line_ends(1).size() == 8) reads = sim::serial_port(1).reads - readsBefore;
      PauseReadingReceiver(100);
      if (sim::delivered_line_ends(1).size() == 8) reads = sim::serial_port(1).reads - readsBefore;
    }
    EXPECT_EQ(sim::stdout_text(), Message(Gga("120000")));
    EXPECT_GT(reads, 0);
    EXPECT_LE(reads, row.mostReads);
    const std::vector<sim::LineEndDelivery>& ends = sim::delivered_line_ends(1);
    ASSERT_EQ(ends.size(), 8u);
    for (std::size_t k = 0; k < ends.size(); ++k) {
      EXPECT_EQ(ends[k].index, burst.find('\n', k == 0 ? 0 : ends[k - 1].index + 1));
    }
  }
}

// Reading ahead must not cost more calls where bytes come one or two at a
// time: about one call a byte, as with one-byte reads, plus the reads that
// wait out the quiet part of each second.
TEST_F(ReceiverTest, ASlowLineCostsNoMoreCallsThanBytes) {
  const std::string gsv = "$" + WithChecksum("GPGSV,3,1,11,08,75,303,44,07,66,172,51") + "\r\n";
  struct Row {
    const char* name;
    std::uint32_t baud;
    std::uint32_t chunkBytes;  // bytes a write of the receiver (or its adapter) hands over
    double mostCallsAByte;
  } rows[] = {
      {"4800 bd, a byte at a time", 4800, 0, 1.1},
      {"4800 bd, two bytes at a time (a pty fed every 5 ms)", 4800, 2, 1.1},
      {"9600 bd, five bytes at a time", 9600, 5, 0.9},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Arrange();
    programState.baudRate = static_cast<std::int32_t>(row.baud);
    sim::set_serial_chunks(1, row.chunkBytes, 5000);
    OpenReceiverPort();
    std::string second;
    std::uint64_t bytes = 0;
    for (int s = 0; s < 60; ++s) {
      char time[8];
      std::snprintf(time, sizeof time, "1200%02d", s);
      second = "$" + Gga(time) + "\r\n" + gsv + gsv + gsv + gsv;
      sim::feed_bytes(1, second, (s + 1) * 1000000ull, sim::byte_time_us(row.baud));
      bytes += second.size();
    }
    const sim::SerialPortView before = sim::serial_port(1);
    while (NowMs() < 61000) {
      ServiceReceiverLink();
      PauseReadingReceiver(100);
    }
    const sim::SerialPortView after = sim::serial_port(1);
    const int calls = after.reads - before.reads + after.queueLooks - before.queueLooks;
    const double waits = 60 * 1000 / 50;  // one read every 50 ms while the line is quiet
    std::printf("%-52s %5d calls for %llu bytes\n", row.name, calls,
                static_cast<unsigned long long>(bytes));
    EXPECT_EQ(sim::delivered_line_ends(1).size(), 300u);
    EXPECT_LE(calls, row.mostCallsAByte * static_cast<double>(bytes) + waits);
  }
}

}  // namespace
