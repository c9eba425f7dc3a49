// The settings warnings: one line each for a Tockwise.ini key whose value is
// refused, a key given twice, a key Tockwise does not read, or a
// Tockwise.ini that is not there. Each is
// shown on the console at once and kept, so that the log and, in service
// mode, the Windows Event Log receive it too once they are ready: under the
// service nobody reads the console.
#pragma once

#include <cstddef>

constexpr int kWarningSlots = 16;  // more are shown on the console only
constexpr std::size_t kWarningSize = 640;

// "Tockwise.ini: KEY "VALUE" is not WANTED; using USED"; a long value is
// shown cut.
void WarnBadSetting(const char* key, const char* value, const char* wanted, const char* used);

// "Command line: WHAT "VALUE" is not WANTED; using USED", the same line for a
// command-line argument that is refused.
void WarnBadArgument(const char* what, const char* value, const char* wanted, const char* used);

// Shows one warning line (ending in "\n") and keeps it.
void WarnSetting(const char* line);

// The warnings kept since the last ForgetSettingsWarnings, without their
// line feed.
int SettingsWarningCount();
const char* SettingsWarningText(int index);
void ForgetSettingsWarnings();

// Whether WarnSetting shows each line on the console at once (it does unless
// told otherwise); kept they are either way. TockwiseCheck keeps them, to
// print them where they belong in its own report.
void ShowSettingsWarnings(bool show);
