// What the service writes to the Windows Event Log (source "Tockwise"), so
// that administrators who watch many PCs see why a service stopped: each kind
// of event under its own id (events/event_ids.h). A write that fails changes
// nothing else.
#pragma once

#include <cstdint>

// The child started with this command line.
void NoteChildStarted(const char* commandLine);
// The child was not started: InstallPath was unusable, or CreateProcessA
// failed with this error for this command line.
void NoteInstallPathUnusable();
void NoteChildNotCreated(const char* commandLine, std::uint32_t error);
// The child ended by itself while the service ran; its exit code when known.
void NoteChildEnded(bool exitCodeKnown, std::uint32_t exitCode);
// The child ran a minute without its window and was stopped.
void NoteChildWindowMissing();
// The child did not end within 10 s of the stop and was ended by force.
void NoteChildEndedByForce();
// The service stopped at a request: a stop, or the system's shutdown.
void NoteServiceStopped(bool shutdown);
