#include "checker/search/spread_verdict.h"

#include "checker/console/print.h"
#include "platform/clock.h"

void PrintSpreadVerdict(const DelayStats& pcDelay) {
  const std::int32_t spread = pcDelay.max - pcDelay.min;
  if (spread > kWideSpreadMs) {
    Print("The delay varies by %d ms: a setting may be off by that much.\n",
          static_cast<int>(spread));
    return;
  }
  // Read with the clock's tick (before Windows 8) every spread is about a
  // tick of 15.6 ms: then it tells nothing of the adapter.
  if (spread < kLatencySpreadLowMs || spread > kLatencySpreadHighMs ||
      !platform::precise_system_time_available()) {
    return;
  }
  Print("The delay varies by %d ms, as a USB-serial adapter's latency timer (16 ms by\n",
        static_cast<int>(spread));
  Print("default) makes it: where its driver offers it, set Latency Timer (msec) to 1\n");
  Print("(Device Manager, the port, Properties, Port Settings, Advanced) and run\n");
  Print("TockwiseCheck again.\n");
}
