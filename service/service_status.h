// The service's status record as the service control manager sees it. Each
// change of the record and the report that follows are made under one lock,
// so that the reports of the two threads go out in the order of their changes.
#pragma once

#include <cstdint>

// The exit code of a service whose child could not be started, or is gone.
constexpr std::uint32_t kChildNotRunning = 0xFFFFFFFFu;

// Sets the first record and registers the control handler; false when the
// manager gave no status handle (nothing is reported then).
bool RegisterHandler();

bool ServiceRunning();

// The child started: RUNNING.
void ReportRunning();

// The child could not be started: STOPPED with kChildNotRunning.
void ReportChildNotStarted();

// The child has ended by itself: STOPPED with kChildNotRunning, when the
// service still runs. False, reporting nothing, when a stop is under way.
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
