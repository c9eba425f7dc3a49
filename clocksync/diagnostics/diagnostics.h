// Diagnostics: lines that say why the clock is not being set. The receiver
// link and the clock setting only note what happens (cheap calls, no output);
// once a pass CheckDiagnostics decides whether a condition has lasted long
// enough to be named, or has ended, and writes one line for it to the log
// and, in interactive mode, to the console. A healthy run writes nothing.
#pragma once

#include <cstdint>

#include "clocksync/diagnostics/diagnostic_events.h"

// Starts afresh: nothing noted, nothing reported, the line budget full. In
// service mode the lines go to the log only.
void StartDiagnostics(bool toConsole);

// The port could not be opened (CreateFileA's error).
void NoteOpenFailure(std::uint32_t error);
// A line-settings step ("GetCommState", ...) failed: the port was closed.
void NoteSetupFailure(const char* step, std::uint32_t error);
// The port is open, set up and drained.
void NotePortOpened();
// Bytes read from the open port, in order.
void NoteBytes(const char* bytes, std::uint32_t count);
// A read from the port failed; the link is given up and opened again later.
void NoteReadFailure(std::uint32_t error);
// SetSystemTime failed with this error, or succeeded; the correction is the
// new value minus the PC clock read just before.
void NoteSettingRefused(std::uint32_t error);
void NoteSettingMade(std::int64_t correctionMs);
// A steered clock was measured: the GGA put it errorMs ahead of the
// receiver's time. After a start or a problem the first one is announced,
// as the first setting is.
void NoteClockSteered(double errorMs);
// A line of clock steering (already in the log and on the console) that is
// also an event in service mode; a problem among them has the next setting
// or steered measurement announced.
void NoteSteering(SteeringNote note, const char* line);
// The statistics file could not be written (the error of the call that
// failed); it is named once a run.
void NoteStatisticsUnwritable(std::uint32_t error);

// Once, after StartDiagnostics: the settings warnings of the start (already
// on the console) go to the log and, in service mode, to the Event Log.
void NameSettingsWarnings();

// Once a pass: writes the lines that are due.
void CheckDiagnostics();
