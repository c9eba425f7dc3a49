// Tockwise's watch on its own settings: when they do not hold
// (setting_hold.h), one line says so, once a run, in the log and, run by
// hand, on the console.
#pragma once

#include <cstdint>

// Starts afresh: no setting seen, nothing named.
void StartHoldWatch(bool toConsole);

// A setting made: the value set (ms) and its correction (ms, the value minus
// the PC clock read just before).
void WatchSettingHold(std::int64_t valueMs, double correctionMs);
