// The work of the framing and the sentence checks per received byte, for
// callgrind: a stream of bytes arrives at the line rate on a modelled port
// and the link's calls (FrameSentences, handing GPGGA texts to
// SyncClockFromGga) run over it as the main loop makes them, with the pause
// of 100 ms between calls spent reading (FrameDuringPause). The sync interval has not passed, as in
// almost every second of a real run, so each good GGA goes through all checks and stops before a
// setting.
//   cost_harness live SECONDS       a 1 Hz receiver at 4800 bd: GGA, RMC,
//                                   GSA and two GSV sentences each second
//   cost_harness capture FILE BAUD  a capture's bytes back-to-back at BAUD
// Prints the counts; callgrind counts the instructions of bench_measured_run
// less those of the modelled port (bench_port_*), which stands in for
// ReadFile, ClearCommError and GetTickCount.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/nmea_lines.h"
#include "clocksync/gga_sync.h"
#include "clocksync/link/framing.h"
#include "clocksync/settings/state.h"
#include "platform/clock.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_serial.h"

namespace {

constexpr std::uint64_t kReadWindowUs = 50000;  // the link's read time-outs
constexpr std::uint32_t kPauseMs = 100;         // the main loop's pause

// Bytes with their arrival times; reads behave as on the port with the
// link's time-outs: a byte that is there comes at once, otherwise the read
// waits up to 50 ms for it.
struct ModelPort {
  std::string bytes;
  std::vector<std::uint64_t> arrivalUs;
  std::size_t next = 0;
  std::uint64_t nowUs = 0;
  std::uint64_t handed = 0;
};

}  // namespace

extern "C" {

__attribute__((noinline)) ByteRead bench_port_read(void* context, char& byte) {
  ModelPort& port = *static_cast<ModelPort*>(context);
  if (port.next < port.bytes.size() && port.arrivalUs[port.next] <= port.nowUs + kReadWindowUs) {
    if (port.arrivalUs[port.next] > port.nowUs) port.nowUs = port.arrivalUs[port.next];
    byte = port.bytes[port.next++];
    return ByteRead::kByte;
  }
  port.nowUs += kReadWindowUs;
  return ByteRead::kNone;
}

__attribute__((noinline)) bool bench_port_waiting(void* context, std::uint32_t& count) {
  const ModelPort& port = *static_cast<const ModelPort*>(context);
  const auto end = std::upper_bound(port.arrivalUs.begin() + static_cast<std::ptrdiff_t>(port.next),
                                    port.arrivalUs.end(), port.nowUs);
  count = static_cast<std::uint32_t>(end - port.arrivalUs.begin() -
                                     static_cast<std::ptrdiff_t>(port.next));
  return true;
}

__attribute__((noinline)) std::uint32_t bench_port_ticks(void* context) {
  return static_cast<std::uint32_t>(static_cast<const ModelPort*>(context)->nowUs / 1000);
}

}  // extern "C"

namespace {

void HandOver(void* context, const char* text) {
  ++static_cast<ModelPort*>(context)->handed;
  SyncClockFromGga(text);
}

}  // namespace

extern "C" __attribute__((noinline)) void bench_measured_run(ModelPort& port) {
  const ByteSource source{&port, bench_port_read, bench_port_waiting, bench_port_ticks, HandOver};
  ArrivalRecord arrivals{};
  ResetArrivals(arrivals);
  while (port.next < port.bytes.size()) {
    FrameSentences(source, arrivals);
    FrameDuringPause(source, arrivals, kPauseMs);
  }
}

namespace {

void Append(ModelPort& port, const std::string& chunk, std::uint64_t atUs, std::uint64_t byteUs) {
  for (std::size_t k = 0; k < chunk.size(); ++k) {
    port.bytes.push_back(chunk[k]);
    port.arrivalUs.push_back(atUs + k * byteUs);
  }
}

// Each second's sentences start 0.5 s into it.
void MakeLive(ModelPort& port, unsigned seconds) {
  const std::uint64_t byteUs = sim::byte_time_us(4800);
  for (unsigned s = 0; s < seconds; ++s) {
    const unsigned stamp = 12 * 3600 + s;
    Append(port, bench::Gga(stamp) + bench::Extras(stamp), s * 1000000ull + 500000, byteUs);
  }
}

bool MakeCapture(ModelPort& port, const char* path, std::uint32_t baud) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream text;
  text << file.rdbuf();
  Append(port, text.str(), 0, sim::byte_time_us(baud));
  return true;
}

std::uint64_t CountGga(const std::string& bytes) {
  std::uint64_t count = 0;
  for (std::size_t at = bytes.find("$GPGGA,"); at != std::string::npos;
       at = bytes.find("$GPGGA,", at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  ModelPort port;
  const bool live = argc == 3 && std::strcmp(argv[1], "live") == 0;
  const bool capture = argc == 4 && std::strcmp(argv[1], "capture") == 0;
  if (live) {
    MakeLive(port, static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
  } else if (!capture || !MakeCapture(port, argv[2], std::strtoul(argv[3], nullptr, 10))) {
    std::fprintf(stderr, "usage: cost_harness live SECONDS | capture FILE BAUD\n");
    return 2;
  }
  sim::reset();
  sim::set_tick_count(5000);
  programState.syncIntervalMinutes = 60;
  programState.lastSyncTick = platform::tick_count();

  bench_measured_run(port);
  std::printf("bytes %zu gga %llu handed %llu seconds %.1f settings %d\n", port.bytes.size(),
              static_cast<unsigned long long>(CountGga(port.bytes)),
              static_cast<unsigned long long>(port.handed), static_cast<double>(port.nowUs) / 1e6,
              sim::set_time_calls());
  return 0;
}
