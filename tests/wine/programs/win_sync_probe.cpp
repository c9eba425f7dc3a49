// Hands sentence texts, one per line of standard input, to the real
// SyncClockFromGga on Win32 and reports lastSyncTick after each, so that a
// Wine test can see which settings were accepted.
#include <cstdio>
#include <cstring>

#include "clocksync/gga_sync.h"
#include "clocksync/settings/state.h"
#include "platform/console.h"
#include "platform/files.h"

int main() {
  char directory[kPathSize];
  platform::get_current_directory(sizeof directory, directory);
  std::snprintf(programState.logPath, sizeof programState.logPath, "%s\\Tockwise.log", directory);
  programState.syncIntervalMinutes = 0;
  // Wine may take seconds to start the program on a busy machine: the feeder
  // waits for this line before it stamps and sends its first sentence.
  platform::write_stdout("ready\n", 6);

  char line[2048];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    line[std::strcspn(line, "\r\n")] = '\0';
    SyncClockFromGga(line);
    char report[64];
    std::snprintf(report, sizeof report, "lastSyncTick=%u\n", programState.lastSyncTick);
    platform::write_stdout(report, static_cast<unsigned>(std::strlen(report)));
  }
  return 0;
}
