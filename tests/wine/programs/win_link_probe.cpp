// The receiver link on its own, for system tests under Wine: runs the link's
// share of the main loop (its work, then the pause of 100 ms spent reading) for a number of
// seconds with the sync interval at 0, so that every good GPGGA sentence sets
// the clock and prints its message. The log goes to win_link_probe.log in the
// current directory.
//   win_link_probe.exe PORT BAUD SECONDS
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "clocksync/receiver.h"
#include "clocksync/settings/state.h"
#include "platform/clock.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: win_link_probe PORT BAUD SECONDS\n");
    return 2;
  }
  programState.portIndex = std::atoi(argv[1]) - 1;
  programState.baudRate = std::atoi(argv[2]);
  programState.syncIntervalMinutes = 0;
  const std::uint32_t runMs = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)) * 1000;

  char directory[kPathSize];
  const std::uint32_t length = platform::get_current_directory(sizeof directory, directory);
  if (length == 0 || length >= sizeof directory) return 2;
  std::snprintf(programState.logPath, sizeof programState.logPath, "%s\\win_link_probe.log",
                directory);

  const std::uint32_t start = platform::tick_count();
  while (platform::tick_count() - start < runMs) {
    ServiceReceiverLink();
    PauseReadingReceiver(100);
  }
  std::fprintf(stderr, "win_link_probe: link %s at the end\n",
               programState.portHandle == platform::kInvalidHandle ? "closed" : "open");
  return 0;
}
