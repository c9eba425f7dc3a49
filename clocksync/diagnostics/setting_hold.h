// Settings that do not hold. A PC clock drifts by a few hundred ppm at most,
// so a correction far larger than that over the time since the setting before
// is no drift: something else set the clock in between (a virtual machine's
// time sync, another time tool, a policy). Once is a clock set by hand or a PC
// that slept; the same, of one sign, three times in a row is a clock that does
// not keep the time it is set to. Tockwise names it in its log and the
// statistics report leaves the drift out, by this one rule.
#pragma once

#include <cstdint>

constexpr double kMostDriftPpm = 500;     // beyond what any PC clock drifts
constexpr double kSettingScatterMs = 50;  // what the settings themselves may scatter
constexpr int kNotHeldInARow = 3;

// The correction (ms) of a setting sinceMs after the one before is more than
// drift and scatter together explain.
bool SettingNotHeld(double correctionMs, double sinceMs);

struct SettingHold {
  bool started;         // a setting came before
  std::int64_t lastMs;  // its value
  int inARow;           // settings in a row not held, of one sign
  bool ahead;           // their sign: the PC clock was ahead (a correction below 0)
};

void StartSettingHold(SettingHold& hold);

// One setting: the value set (ms on any one scale) and its correction (ms).
// True at the setting that makes kNotHeldInARow in a row.
bool NoteSettingHold(SettingHold& hold, std::int64_t valueMs, double correctionMs);
