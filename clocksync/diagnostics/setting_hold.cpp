#include "clocksync/diagnostics/setting_hold.h"

#include <cmath>

bool SettingNotHeld(double correctionMs, double sinceMs) {
  const double since = sinceMs > 0 ? sinceMs : 0;
  return std::fabs(correctionMs) > kSettingScatterMs + kMostDriftPpm * 1e-6 * since;
}

void StartSettingHold(SettingHold& hold) {
  hold = SettingHold{};
}

bool NoteSettingHold(SettingHold& hold, std::int64_t valueMs, double correctionMs) {
  const bool after = hold.started;
  const double sinceMs = static_cast<double>(valueMs - hold.lastMs);
  hold.started = true;
  hold.lastMs = valueMs;
  if (!after || !SettingNotHeld(correctionMs, sinceMs)) {
    hold.inARow = 0;
    return false;
  }
  const bool ahead = correctionMs < 0;
  hold.inARow = hold.inARow > 0 && ahead == hold.ahead ? hold.inARow + 1 : 1;
  hold.ahead = ahead;
  return hold.inARow == kNotHeldInARow;
}
