// Heap use of Tockwise after start-up: the whole program (RunTockwise) runs
// for an hour of simulated time on the simulated platform, with a 1 Hz
// receiver at 4800 bd and the usual troubles of an hour: keys typed, a minute
// of noise, the port pulled out and put back, a read failing in a line, the
// log held by another program; the statistics file is on. Every malloc,
// calloc, realloc (and so every operator new) is counted.
//
// The simulation is test equipment and allocates freely; it is compiled with
// -finstrument-functions, so the harness knows when a call runs inside it and
// charges only the allocations made outside to the program.
//   heap_harness            prints the figures; exit code 1 when the program
//                           allocated after start-up
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "bench/nmea_lines.h"
#include "clocksync/driver.h"
#include "clocksync/settings/state.h"
#include "platform/files.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_console.h"
#include "platform/sim/sim_serial.h"

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void __libc_free(void* block);
}

namespace {

// Depth of calls into the simulation (instrumented functions only).
int simDepth = 0;
bool counting = false;
bool startUpOver = false;
std::uint64_t startUpAllocations = 0;  // by the program, before its loop ran
std::uint64_t programAllocations = 0;  // by the program, after that
std::uint64_t simAllocations = 0;

void Count() {
  if (!counting) return;
  if (simDepth > 0) {
    ++simAllocations;
  } else if (startUpOver) {
    ++programAllocations;
  } else {
    ++startUpAllocations;
  }
}

}  // namespace

extern "C" {

__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void*, void*) {
  ++simDepth;
}
__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void*, void*) {
  --simDepth;
}

void* malloc(std::size_t size) {
  Count();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  Count();
  return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
  Count();
  return __libc_realloc(block, size);
}
void free(void* block) {
  __libc_free(block);
}

}  // extern "C"

namespace {

constexpr std::uint64_t kSecondUs = 1000000;
constexpr std::uint64_t kHourS = 3600;
constexpr std::uint64_t kStartUpOverS = 5;
constexpr unsigned kFirstSecondOfDay = 12 * 3600;
const std::uint64_t kByteUs = sim::byte_time_us(4800);
platform::Handle logHolder = platform::kInvalidHandle;

bool InNoiseMinute(std::uint64_t second) {
  return second >= 600 && second < 660;
}

// Each second: GGA and the rest, sent from 0.5 s on so that the GGA's line
// feed arrives about 0.66 s into the second; or a second of noise.
void Second(std::uint64_t second) {
  const std::uint64_t at = second * kSecondUs + kSecondUs / 2;
  if (InNoiseMinute(second)) {
    std::string noise(480, '\0');
    for (char& ch : noise) ch = static_cast<char>(0x20 + std::rand() % 0x5F);
    sim::feed_bytes(1, noise, second * kSecondUs, kByteUs);
  } else {
    const unsigned stamp = kFirstSecondOfDay + static_cast<unsigned>(second);
    sim::feed_bytes(1, bench::Gga(stamp) + bench::Extras(stamp), at, kByteUs);
  }
  if (second + 1 < kHourS)
    sim::schedule_at_us((second + 1) * kSecondUs, [second] { Second(second + 1); });
}

void ScheduleTroubles() {
  sim::schedule_at_us(kStartUpOverS * kSecondUs, [] { startUpOver = true; });
  for (std::uint64_t s = 7; s < kHourS; s += 97) {
    sim::schedule_at_us(s * kSecondUs, [] { sim::type_key(0x58, 'x'); });
  }
  sim::schedule_at_us(900 * kSecondUs, [] { sim::type_key(0x25, '\0'); });  // Left arrow
  sim::schedule_at_us(1200 * kSecondUs, [] { sim::remove_serial_port(1); });
  sim::schedule_at_us(1230 * kSecondUs, [] { sim::add_serial_port(1); });
  sim::schedule_at_us(1800 * kSecondUs, [] {
    logHolder = sim::open_as_other_process(programState.logPath, platform::kGenericRead, 0);
  });
  sim::schedule_at_us(1810 * kSecondUs, [] { platform::close_handle(logHolder); });
  sim::schedule_at_us(3000 * kSecondUs + kSecondUs / 2, [] { sim::fail_read_after(1, 40); });
  sim::schedule_at_us(kHourS * kSecondUs, [] { sim::write_whole_file(programState.flagPath, ""); });
}

int CountOf(const std::string& text, const char* part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The hook sees an operator new made outside the simulation.
bool HookWorks() {
  counting = true;
  int* volatile probe = new int(1);
  delete probe;
  counting = false;
  const bool seen = startUpAllocations == 1;
  startUpAllocations = 0;
  return seen;
}

}  // namespace

int main() {
  if (!HookWorks()) {
    std::printf("heap: the allocation hook saw nothing; no figures\n");
    return 2;
  }
  sim::reset();
  sim::set_current_directory("C:\\sim");
  sim::write_whole_file("C:\\sim\\Tockwise.ini",
                        "[Tockwise]\r\nGPSComPort=1\r\nGPSTSyncInterval=0\r\nStatistics=1\r\n");
  sim::add_serial_port(1);
  Second(0);
  ScheduleTroubles();

  char program[] = "Tockwise.exe";
  char* argv[] = {program, nullptr};
  counting = true;
  const int exitCode = RunTockwise(1, argv);
  counting = false;

  const std::string& out = sim::stdout_text();
  std::printf(
      "heap: simulated run %.1f min, exit code %d, %d settings, %d prompts, %zu port opens"
      " tried\n",
      static_cast<double>(sim::now_us()) / 60e6, exitCode,
      CountOf(out, "System time synchronized at "), CountOf(out, "q = Quit:"),
      sim::serial_open_names().size());
  std::printf("heap: allocations by the program at start-up %llu, after start-up %llu\n",
              static_cast<unsigned long long>(startUpAllocations),
              static_cast<unsigned long long>(programAllocations));
  std::printf("heap: statistics rows kept %d\n",
              CountOf(sim::read_whole_file("C:\\sim\\Tockwise-stats.csv"), "\r\n") - 1);
  std::printf("heap: allocations by the simulation (not counted) %llu\n",
              static_cast<unsigned long long>(simAllocations));
  return programAllocations == 0 ? 0 : 1;
}
