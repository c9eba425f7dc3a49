// TockwiseCheck over simulated set-ups: which ports, which receivers at which
// speeds, the privilege and the time service -> what it reports, the
// Tockwise.ini lines it suggests and its exit code.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "checker/run_check.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_serial.h"
#include "platform/sim/sim_time_rights.h"
#include "tests/clocksync/nmea_sentence.h"

namespace {

using platform::TimeServiceState;

constexpr int kFeedSeconds = 120;
constexpr int kBurstStartMs = 50;

// The simulated clock starts at 12:00:00.000 when the time base is 0.
std::string TimeOfSecond(int second) {
  const int t = 12 * 3600 + second + 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%02d.00", t / 3600 % 24, t / 60 % 60, t % 60);
  return text;
}

struct Receiver {
  int port;
  std::uint32_t baud;
  std::string talker;  // several letter pairs: one GGA each, "GPGN" sends GPGGA then GNGGA
  std::string fix;
  int phaseMs;                  // line feed of the first GGA this far into its second
  int stampOffsetS = 0;         // the sentences' time this far from the PC clock
  bool extras = false;          // RMC and GSA after the GGA
  int laterTalkersOffsetS = 0;  // the time of the GGAs after the first this far off
  std::string oddFix = "";      // the fix quality of every other second, when given
  bool abortOnError = false;    // its driver fails a read on a line error until cleared
  bool highPrecision = false;   // GGAs of 96 characters, as surveying receivers send
  // The line feeds scattered over this many ms as a USB adapter's latency
  // timer scatters them (its window's phase free against the receiver's).
  int scatterMs = 0;
};

std::string EpochLines(const Receiver& r, int second) {
  std::string lines;
  for (std::size_t i = 0; i + 1 < r.talker.size(); i += 2) {
    const std::string stamp =
        TimeOfSecond(second + r.stampOffsetS + (i > 0 ? r.laterTalkersOffsetS : 0));
    const std::string fix = second % 2 == 1 && !r.oddFix.empty() ? r.oddFix : r.fix;
    lines += r.highPrecision
                 ? NmeaSentence(r.talker.substr(i, 2) + "GGA," + stamp +
                                "0,4807.0381234567,N,01131.0001234567,E," + fix +
                                ",12,0.55,545.4231,M,46.9000,M,1.5,0123")
                 : NmeaSentence(r.talker.substr(i, 2) + "GGA," + stamp +
                                ",4807.038,N,01131.000,E," + fix + ",08,0.9,545.4,M,46.9,M,,");
    if (i == 0 && r.extras) {
      lines += NmeaSentence(r.talker.substr(i, 2) + "RMC," + stamp +
                            ",A,4807.038,N,01131.000,E,000.0,000.0,020324,003.1,W");
      lines += NmeaSentence(r.talker.substr(i, 2) + "GSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
    }
  }
  return lines;
}

// Each second an epoch at the receiver's speed, its first line feed at the
// phase: the first GGA's line feed is what the delay is measured on. As
// receivers do, the burst begins soon after the second (50 ms): binary
// messages, which are no NMEA lines, come before the sentences.
void AddReceiver(const Receiver& r) {
  sim::add_serial_port(r.port);
  sim::set_sender_baud(r.port, r.baud);
  if (r.abortOnError) {
    platform::CommState state = sim::serial_port(r.port).state;
    state.fAbortOnError = true;
    sim::set_driver_comm_state(r.port, state);
  }
  const std::uint64_t byteUs = sim::byte_time_us(r.baud);
  for (int second = 0; second < kFeedSeconds; ++second) {
    std::string lines = EpochLines(r, second);
    const std::int64_t before = (static_cast<std::int64_t>(r.phaseMs) - kBurstStartMs) * 1000 /
                                    static_cast<std::int64_t>(byteUs) -
                                static_cast<std::int64_t>(lines.find('\n'));
    if (before > 0) lines = std::string(static_cast<std::size_t>(before), '\xB5') + lines;
    const std::size_t firstLineEnd = lines.find('\n');
    const int scatter = r.scatterMs > 0 ? second * 7 % (r.scatterMs + 1) : 0;
    const std::uint64_t lineFeedUs = static_cast<std::uint64_t>(second) * 1000000u +
                                     static_cast<std::uint64_t>(r.phaseMs + scatter) * 1000u;
    sim::feed_bytes(r.port, lines, lineFeedUs - firstLineEnd * byteUs, byteUs);
  }
}

// Random bytes at 9600 bd for the whole run, a "$" and line feeds among them.
void AddNoise(int port) {
  sim::add_serial_port(port);
  std::string noise;
  unsigned x = 12345;
  for (int i = 0; i < 960 * kFeedSeconds; ++i) {
    x = x * 1103515245u + 12345u;
    noise += static_cast<char>((x >> 16) & 0xFF);
  }
  sim::feed_bytes(port, noise, 1000, sim::byte_time_us(9600));
}

struct PortSetup {
  const char* name;
  std::vector<int> silentPorts;
  std::vector<Receiver> receivers;
  std::vector<int> noisePorts;
  std::vector<int> portsInUse;
  std::vector<std::pair<int, sim::SerialFault>> faults;  // on silent ports
  bool privilege;
  TimeServiceState timeService;
  std::vector<const char*> arguments;
  std::vector<const char*> expected;  // pieces of the report, in this order
  std::vector<const char*> absent;    // never in the report
  int exitCode;
};

const TimeServiceState kStopped = TimeServiceState::kStopped;

// clang-format off
const PortSetup kSetups[] = {
    {"no ports", {}, {}, {}, {}, {}, true, kStopped, {},
     {"the system lists no COM ports", "No usable receiver found."},
     {"GPSComPort"}, 1},
    {"one silent port", {1}, {}, {}, {}, {}, true, kStopped, {},
     {"looking for a GPS receiver on COM1.", "COM1: sends nothing (listened at 9600, 4800 bd)",
      "No usable receiver found."},
     {"GPSComPort"}, 1},
    {"a receiver at 9600 on COM4 among two silent ports", {1, 2},
     {{4, 9600, "GP", "1", 450, 0, true}}, {}, {}, {}, true, kStopped, {},
     {"on COM1, COM2, COM4.", "COM1: sends nothing", "COM2: sends nothing", "COM4: NMEA at 9600 bd",
      "10.0 s: 30 sentences (3.0 a second), 0 lines with a wrong checksum",
      "talkers: GP; sentence types: GGA, RMC, GSA", "GPGGA: 10, fix quality 1",
      "median 450 ms,\n  spread 0 ms (450 to 450 ms, 10 GGAs)",
      "For Tockwise.ini, section [Tockwise], the receiver on COM4:\n  GPSComPort=4\n"
      "  GPSBaudRate=9600\n  GPSTimeOffsetMs=450\n",
      "The offset is only as good as the PC clock"},
     {"GPSTalkers", "GPSFixQualities", "No usable", "latency timer"}, 0},
    {"line feeds scattered over 16 ms, as a USB adapter's latency timer does", {},
     {{3, 9600, "GP", "1", 350, 0, false, 0, "", false, false, 16}}, {}, {}, {}, true, kStopped,
     {},
     {"spread 14 ms (351 to 365 ms, 10 GGAs)",
      "The delay varies by 14 ms, as a USB-serial adapter's latency timer (16 ms by\n"
      "default) makes it: where its driver offers it, set Latency Timer (msec) to 1\n"},
     {"No usable"}, 0},
    {"a high-precision receiver's GGAs of more than 95 characters", {},
     {{3, 9600, "GP", "1", 350, 0, false, 0, "", false, true}}, {}, {}, {}, true, kStopped, {},
     {"COM3: NMEA at 9600 bd", "GPGGA: 10, fix quality 1",
      "  GPSComPort=3\n  GPSBaudRate=9600\n  GPSTimeOffsetMs=350\n"},
     {"No usable"}, 0},
    {"a GNGGA-only receiver", {}, {{3, 9600, "GN", "1", 700}}, {}, {}, {}, true, kStopped, {},
     {"COM3: NMEA at 9600 bd", "GNGGA: 10, fix quality 1",
      "  GPSComPort=3\n  GPSBaudRate=9600\n  GPSTalkers=GN\n  GPSTimeOffsetMs=700\n"},
     {"GPSFixQualities"}, 0},
    {"fix quality 2 only", {}, {{1, 9600, "GP", "2", 250}}, {}, {}, {}, true, kStopped, {},
     {"GPGGA: 10, fix quality 2",
      "  GPSBaudRate=9600\n  GPSFixQualities=1,2\n  GPSTimeOffsetMs=250\n"},
     {"GPSTalkers"}, 0},
    {"a port in use and nothing else", {}, {}, {}, {3}, {}, true, kStopped, {},
     {"COM3: in use by another program", "No usable receiver found."},
     {"sends nothing"}, 1},
    {"the privilege missing", {}, {{2, 9600, "GP", "1", 1000}}, {}, {}, {}, false, kStopped, {},
     {"this account may not change the system time, as is usual\nfor a console not started as "
      "administrator. Tockwise will set the clock when\nrun as the service or as administrator.\n",
      "  GPSComPort=2\n  GPSBaudRate=9600\nThe delay is within 20 ms of the default"},
     {"  GPSTimeOffsetMs=", "holds the right", "without a message"}, 0},
    {"the time service running", {}, {{2, 9600, "GP", "1", 1000}}, {}, {}, {}, true,
     TimeServiceState::kRunning, {},
     {"holds the right to change the system time", "(W32Time) is running"},
     {}, 0},
    {"a receiver at 4800: found after 9600 failed", {}, {{5, 4800, "GP", "1", 600}}, {}, {}, {},
     true, kStopped, {},
     {"COM5: NMEA at 4800 bd", "  GPSBaudRate=4800\n"},
     {}, 0},
    {"a receiver at 19200: the last speed", {}, {{6, 19200, "GN", "1", 120}}, {}, {}, {}, true,
     kStopped, {},
     {"COM6: NMEA at 19200 bd", "  GPSBaudRate=19200\n  GPSTalkers=GN\n"},
     {}, 0},
    {"--baud keeps a 4800 receiver from being found at 9600", {}, {{5, 4800, "GP", "1", 600}}, {},
     {}, {}, true, kStopped, {"--baud", "9600"},
     {"COM5: data, but no NMEA sentences at 9600 bd", "No usable receiver found."},
     {}, 1},
    {"noise at every speed", {}, {}, {7}, {}, {}, true, kStopped, {},
     {"COM7: data, but no NMEA sentences at 9600, 4800, 38400, 115200, 57600, 19200 bd"},
     {}, 1},
    {"--port names one port only", {1}, {{4, 9600, "GP", "1", 450}}, {}, {}, {}, true, kStopped,
     {"--port", "4", "--seconds", "5"},
     {"looking for a GPS receiver on COM4.", "5.0 s:", "5 GGAs", "GPSComPort=4"},
     {"COM1"}, 0},
    {"--port names an absent port", {1}, {}, {}, {}, {}, true, kStopped, {"--port", "12"},
     {"COM12: not there (no such device)", "No usable receiver found."},
     {}, 1},
    {"no fix yet: the port and speed, the delay waits for the fix", {},
     {{1, 9600, "GP", "0", 450}}, {}, {}, {}, true, kStopped, {},
     {"GPGGA: 10, fix quality 0", "no GGA with a fix",
      "For Tockwise.ini, section [Tockwise], the receiver on COM1:\n  GPSComPort=1\n"
      "  GPSBaudRate=9600\nThe receiver on COM1 has no fix yet: its delay (GPSTimeOffsetMs) "
      "waits for\none."},
     {"No usable receiver found.", "GPSTimeOffsetMs=", "GPSFixQualities=", "median"}, 4},
    {"GPGGA without a fix and GNGGA with one", {}, {{1, 9600, "GNGP", "1", 300}}, {}, {}, {},
     true, kStopped, {},
     {"GNGGA: 10, fix quality 1", "GPGGA: 10, fix quality 1", "GPSTalkers=GN,GP\n"},
     {}, 0},
    {"the PC clock 30 s ahead", {}, {{1, 9600, "GP", "1", 450, -30}}, {}, {}, {}, true, kStopped,
     {},
     {"median 30450 ms", "  GPSComPort=1\n  GPSBaudRate=9600\n  GPSTimeOffsetMs=400\n"
      "GPSTimeOffsetMs from the burst: the PC clock is off, about 30 s ahead.\n"},
     {"No GPSTimeOffsetMs", "only as good as the PC clock", "arrived"}, 0},
    {"the PC clock 30 s behind", {}, {{1, 9600, "GP", "1", 450, 30}}, {}, {}, {}, true, kStopped,
     {},
     {"median -29550 ms", "  GPSTimeOffsetMs=400\n"
      "GPSTimeOffsetMs from the burst: the PC clock is off, about 30 s behind.\n"},
     {"No GPSTimeOffsetMs", "only as good as the PC clock", "arrived"}, 0},
    {"a talker repeating an old time", {}, {{1, 9600, "GNGL", "1", 300, 0, false, -60}}, {}, {},
     {}, true, kStopped, {},
     {"  GPSTalkers=GN\n  GPSTimeOffsetMs=300\nLeft out: GL, whose sentences' time is far"},
     {}, 0},
    {"a port that fails to open", {4}, {}, {}, {}, {{4, sim::SerialFault::kOpen}}, true, kStopped,
     {},
     {"COM4: could not be opened (error 31)"},
     {}, 1},
    {"a driver that refuses the line settings", {4}, {}, {}, {},
     {{4, sim::SerialFault::kSetCommTimeouts}}, true, kStopped, {},
     {"COM4: its driver refused the line settings"},
     {}, 1},
    {"fix qualities 1 and 5: both listed", {}, {{1, 9600, "GP", "1", 300, 0, false, 0, "5"}}, {},
     {}, {}, true, kStopped, {},
     {"  GPSBaudRate=9600\n  GPSFixQualities=1,5\n  GPSTimeOffsetMs=300\n"},
     {}, 0},
    {"fix quality 6 only: an estimate, no delay; the port and speed only", {},
     {{1, 9600, "GP", "6", 300}}, {}, {}, {}, true, kStopped, {},
     {"GPGGA: 10, fix quality 6", "no GGA with a fix (quality 1 to 5)",
      "  GPSComPort=1\n  GPSBaudRate=9600\nThe receiver on COM1 has no fix yet"},
     {"median", "GPSFixQualities", "GPSTimeOffsetMs="}, 4},
    {"a 38400 receiver whose driver aborts reads on line errors: found, not silent", {},
     {{3, 38400, "GP", "1", 300, 0, false, 0, "", true}}, {}, {}, {}, true, kStopped, {},
     {"COM3: NMEA at 38400 bd", "  GPSBaudRate=38400\n"},
     {"sends nothing"}, 0},
    {"two receivers", {}, {{2, 4800, "GP", "1", 300}, {8, 38400, "GN", "2", 800}}, {}, {}, {},
     true, kStopped, {},
     {"the receiver on COM2:\n  GPSComPort=2\n  GPSBaudRate=4800\n  GPSTimeOffsetMs=300\n",
      "the receiver on COM8:\n  GPSComPort=8\n  GPSBaudRate=38400\n  GPSTalkers=GN\n"
      "  GPSFixQualities=1,2\n  GPSTimeOffsetMs=800\n"},
     {}, 0},
};
// clang-format on

class CheckerSetups : public testing::Test {
 protected:
  int Run(const PortSetup& setup) {
    for (int port : setup.silentPorts) sim::add_serial_port(port);
    for (const Receiver& r : setup.receivers) AddReceiver(r);
    for (int port : setup.noisePorts) AddNoise(port);
    for (const auto& fault : setup.faults) sim::set_serial_fault(fault.first, fault.second, true);
    std::vector<platform::Handle> held;
    for (int port : setup.portsInUse) {
      sim::add_serial_port(port);
      const std::string name = "COM" + std::to_string(port);
      held.push_back(sim::open_as_other_process(name, platform::kGenericRead, 0));
    }
    sim::set_set_time_privilege(setup.privilege);
    sim::set_time_service_state(setup.timeService);
    std::vector<char*> argv{const_cast<char*>("TockwiseCheck.exe")};
    for (const char* argument : setup.arguments) argv.push_back(const_cast<char*>(argument));
    const int code = RunCheck(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(sim::open_handle_count(), static_cast<int>(held.size())) << "a port left open";
    return code;
  }
};

TEST_F(CheckerSetups, FindingsSuggestedLinesAndExitCode) {
  for (const PortSetup& setup : kSetups) {
    SCOPED_TRACE(setup.name);
    sim::reset();
    const int code = Run(setup);
    const std::string& report = sim::stdout_text();
    EXPECT_EQ(code, setup.exitCode) << report;
    std::size_t from = 0;
    for (const char* piece : setup.expected) {
      const std::size_t at = report.find(piece, from);
      EXPECT_NE(at, std::string::npos) << "missing, or out of order: " << piece << "\n" << report;
      if (at != std::string::npos) from = at;
    }
    for (const char* piece : setup.absent) {
      EXPECT_EQ(report.find(piece), std::string::npos) << "unexpected: " << piece << "\n" << report;
    }
    EXPECT_EQ(sim::set_time_calls(), 0) << "the check never sets the clock";
  }
}

// Each port is held only while it is tried, opened as Tockwise opens it and
// left at the line settings Tockwise uses.
TEST_F(CheckerSetups, OpensEachPortOnceForReadingOnly) {
  const PortSetup setup{"", {1, 2}, {{4, 9600, "GP", "1", 450}}, {}, {}, {}, true, kStopped, {}, {},
                        {}, 0};
  ASSERT_EQ(Run(setup), 0);
  for (int port : {1, 2, 4}) {
    SCOPED_TRACE(port);
    const sim::SerialPortView view = sim::serial_port(port);
    EXPECT_EQ(view.opens, 1);
    EXPECT_FALSE(view.isOpen);
    EXPECT_EQ(view.lastOpen.access, platform::kGenericRead);
    EXPECT_EQ(view.lastOpen.shareMode, 0u);
    EXPECT_EQ(view.unboundedReads, 0);
    EXPECT_EQ(view.state.ByteSize, 8);
    EXPECT_EQ(view.state.Parity, platform::kNoParity);
    EXPECT_FALSE(view.state.fOutxCtsFlow);
    EXPECT_FALSE(view.state.fInX);
  }
  EXPECT_EQ(sim::serial_port(4).state.BaudRate, 9600u);
  EXPECT_EQ(sim::serial_port(1).state.BaudRate, 4800u) << "silent after the second speed";
}

}  // namespace
