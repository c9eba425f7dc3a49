// SvcTockwise: keeps Tockwise running in service mode while the service runs,
// watches its process and console window and asks it to stop through the
// flag file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/service_control.h"
#include "platform/types.h"

inline constexpr char kServiceName[] = "SvcTockwise";
constexpr std::size_t kMaxPath = 260;  // the flag path: at most 259 characters

// The process-wide state, shared by the service main's thread and the thread
// on which control requests arrive. The status record is changed and reported
// only under the service's status lock. The flag path is written before the
// service reports that it runs, and the manager sends stop and shutdown
// requests only after that report. The child's process handle and the job
// that holds the child belong to the service main's thread alone.
struct ServiceState {
  platform::Handle statusHandle = platform::kNullHandle;
  platform::ServiceStatus status = {};
  char flagPath[kMaxPath] = {};
  platform::Handle childProcess = platform::kNullHandle;
  platform::Handle childJob = platform::kNullHandle;  // kNullHandle when none could be had
};

// Constant-initialised: all zero before the entry runs.
extern ServiceState serviceState;

// The program entry: runs the service dispatcher; 0 in every case.
int RunServiceProgram();

// The service main: registers the handler, starts the child and watches it
// until the service stops or the child is gone; on a stop request, or when
// the child runs without its window for a minute, it waits for the child to
// end (ending it when it takes too long) before reporting the service stopped.
void ServiceMain(std::uint32_t argc, char** argv);

// The plain control handler.
void ServiceControlHandler(std::uint32_t control);

// Reads the install directory, deletes the flag file and starts Tockwise with
// the single argument "@" in the install directory, keeping its process
// handle and holding it in a kill-on-close job: platform::kNoError when the
// child was created, otherwise the exit code the service stops with.
std::uint32_t StartChildProgram();
