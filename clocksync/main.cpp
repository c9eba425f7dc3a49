// Tockwise: keeps the PC clock on UTC from a GPS receiver.
#include <cstdio>
#include <cstring>

#include "clocksync/state.h"
#include "platform/console.h"

int main() {
  char banner[128];
  std::snprintf(banner, sizeof banner, "%s PC Time Synchronization %s (on com%i at %i bd)\n\n",
                "Tockwise", "V0.0", programState.portIndex + 1, 4800);
  platform::write_stdout(banner, static_cast<unsigned>(std::strlen(banner)));
  return 0;
}
