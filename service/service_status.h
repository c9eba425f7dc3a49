// The service's status record as the service control manager sees it. Each
// change of the record and the report that follows are made under one lock,
// so that the reports of the two threads go out in the order of their changes.
#pragma once

#include <cstdint>

// Why the service stopped by itself, as the exit code the manager shows (sc
// query's WIN32_EXIT_CODE) and words in the System log's event 7023 ("The
// Tockwise service terminated with the following error: ..."). Each is a
// Windows error whose text says what happened: 0xFFFFFFFF has none, and the
// event read "%%4294967295". A child that cannot be created stops the
// service with the error CreateProcessA gave (2: Tockwise.exe is missing,
// 1260: application control blocks it).
constexpr std::uint32_t kInstallPathUnusable = 3;    // ERROR_PATH_NOT_FOUND
constexpr std::uint32_t kChildEnded = 1067;          // ERROR_PROCESS_ABORTED
constexpr std::uint32_t kChildWindowMissing = 1460;  // ERROR_TIMEOUT

// Sets the first record and registers the control handler; false when the
// manager gave no status handle (nothing is reported then).
bool RegisterHandler();

bool ServiceRunning();

// The child started: RUNNING.
void ReportRunning();

// The child could not be started: STOPPED with this exit code.
void ReportChildNotStarted(std::uint32_t exitCode);

// The child has ended by itself: STOPPED with kChildEnded, when the service
// still runs. False, reporting nothing, when a stop is under way.
bool ReportChildGone();

// A stop, asked for by the manager or decided by the service: when the
// service runs, STOP_PENDING with checkpoint 1, the flag file made before the
// report. False, reporting nothing, when the service no longer runs.
bool BeginStop();

// The record as it stands, for requests that change nothing.
void ReportUnchanged();

// The child still runs during a stop: the next checkpoint.
void ReportNextCheckpoint();

// The child has ended after a stop: STOPPED with this exit code.
void ReportStopped(std::uint32_t exitCode);
