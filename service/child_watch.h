// Watching the child while the service runs, and waiting for its end when
// the service stops.
#pragma once

#include "platform/types.h"

// Why the watch ended.
enum class WatchEnd {
  kStopRequested,  // the service no longer runs: a stop is under way
  kChildEnded,     // the child's process has ended
  kWindowMissing,  // the child runs, but its window has been missing for a minute
};

// Looks at the child once a second, the first time 5000 ms after the service
// reported RUNNING, until the service no longer runs or the child is found
// gone or without its window.
WatchEnd WatchChild(platform::Handle child);

// Waits for the child to answer the flag file, raising the checkpoint after
// each second it still runs; ends it by force when it still runs 10 s on.
void WaitForChildToEnd(platform::Handle child);
