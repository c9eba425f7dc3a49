// Watching the child and waiting for its end.
//
// The service holds the child's process handle, the exact test of whether
// the child still runs: an ended child is gone whatever windows exist (any
// other window titled "Tockwise" may be there), and STOPPED is never
// reported while the child runs. The child's console window, titled
// "Tockwise", is looked for as well: a child that runs without it for a whole
// minute is not the program the service expects (it hung before setting its
// title, or lost its console) and is stopped like on a stop request. A
// minute is as long as the recovery policy waits before starting the service
// again, so a slow first start (a virus scanner, a busy boot) is given that
// much time to show its window, and a child that sets its title late runs on.
#include "service/child_watch.h"

#include <algorithm>
#include <cstdint>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/window.h"
#include "service/service_status.h"

namespace {

const char kChildWindowTitle[] = "Tockwise";
constexpr std::uint32_t kFirstLookDelayMs = 5000;  // time for the child to set its title
constexpr std::uint32_t kLookIntervalMs = 1000;
constexpr std::uint32_t kWindowMissingLimitMs = 60000;
// The service main sleeps in steps this short, so that it takes up a stop
// request within one step, also during the first 5000 ms.
constexpr std::uint32_t kSleepStepMs = 100;

// The child ends within one pass (about 3 s) of seeing the flag file; one
// that still runs after 10 s (a hung child, or a flag file it cannot open) is
// terminated, so that nothing of Tockwise runs once the manager hears STOPPED.
constexpr std::uint32_t kCheckpointIntervalMs = 1000;
constexpr std::uint32_t kChildEndBoundMs = 10000;
constexpr std::uint32_t kTerminatedExitCode = 1;
constexpr std::uint32_t kTerminationWaitMs = 1000;  // TerminateProcess takes effect a moment later

// Sleeps for this long, or less when the service stops running meanwhile.
void SleepWhileRunning(std::uint32_t milliseconds) {
  const std::uint32_t start = platform::tick_count();
  while (ServiceRunning()) {
    const std::uint32_t slept = platform::tick_count() - start;
    if (slept >= milliseconds) return;
    platform::sleep_ms(std::min(kSleepStepMs, milliseconds - slept));
  }
}

// A handle that cannot be waited on tells nothing; the window watch stands.
bool ChildEnded(platform::Handle child) {
  return platform::wait_for_process(child, 0) == platform::kWaitObject0;
}

bool WindowShown() {
  return platform::find_window(nullptr, kChildWindowTitle) != platform::kNullHandle;
}

// The child is ended by force here.
void TerminateChild(platform::Handle child) {
  platform::terminate_process(child, kTerminatedExitCode);
  platform::wait_for_process(child, kTerminationWaitMs);
}

}  // namespace

WatchEnd WatchChild(platform::Handle child) {
  SleepWhileRunning(kFirstLookDelayMs);
  bool windowMissing = false;
  std::uint32_t missingSince = 0;
  while (ServiceRunning()) {
    if (ChildEnded(child)) return WatchEnd::kChildEnded;
    const std::uint32_t now = platform::tick_count();
    if (WindowShown()) {
      windowMissing = false;
    } else if (!windowMissing) {
      windowMissing = true;
      missingSince = now;
    } else if (now - missingSince >= kWindowMissingLimitMs) {
      return WatchEnd::kWindowMissing;
    }
    SleepWhileRunning(kLookIntervalMs);
  }
  return WatchEnd::kStopRequested;
}

// A child already gone ends the wait at once, and so does a handle that
// cannot be waited on.
void WaitForChildToEnd(platform::Handle child) {
  const std::uint32_t start = platform::tick_count();
  for (int interval = 0;; ++interval) {
    const std::uint32_t waited = platform::tick_count() - start;
    if (waited >= kChildEndBoundMs) {
      TerminateChild(child);
      return;
    }
    if (interval > 0) ReportNextCheckpoint();
    const std::uint32_t step = std::min(kCheckpointIntervalMs, kChildEndBoundMs - waited);
    if (platform::wait_for_process(child, step) != platform::kWaitTimeout) return;
  }
}
