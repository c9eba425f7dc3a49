// Plays another program that holds a file open without sharing, for system
// tests under Wine: opens (or creates) the file with share mode 0, says so on
// standard output, keeps it open for a number of seconds, closes it and says
// so again. While it holds the file nobody else can open it in any way. Each
// line carries the host's time (Wine's clock is the host's) as unix seconds:
// "held T" taken once the file is open, "released T" taken just before it is
// closed, so that a test knows the hold without watching for it.
//   win_hold_file.exe PATH SECONDS
// Exit code 0 after the hold, 1 when the file could not be opened, 2 on a bad
// command line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/types.h"

namespace {

// The system clock as unix seconds with milliseconds.
double UnixNow() {
  platform::SystemTime now{};
  platform::get_system_time(now);
  platform::FileTime units{};
  platform::system_time_to_file_time(now, units);
  const std::uint64_t count = (std::uint64_t{units.dwHighDateTime} << 32) | units.dwLowDateTime;
  return static_cast<double>(count - 116444736000000000ull) / 1e7;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: win_hold_file PATH SECONDS\n");
    return 2;
  }
  const unsigned long seconds = std::strtoul(argv[2], nullptr, 10);
  const platform::Handle file = platform::create_file(
      argv[1], platform::kGenericRead | platform::kGenericWrite, 0, platform::kOpenAlways, 0);
  if (file == platform::kInvalidHandle) {
    std::fprintf(stderr, "win_hold_file: cannot open %s\n", argv[1]);
    return 1;
  }
  std::printf("held %.3f\n", UnixNow());
  std::fflush(stdout);
  platform::sleep_ms(static_cast<std::uint32_t>(seconds * 1000));
  const double releasing = UnixNow();
  platform::close_handle(file);
  std::printf("released %.3f\n", releasing);
  std::fflush(stdout);
  return 0;
}
