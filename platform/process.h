// Processes: the caller's startup information, starting a program, waiting
// for it to end and ending it, and jobs that end their processes when the
// last handle to them closes.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace platform {

// STARTUPINFOA, kept whole but unread: the logic only fetches it and hands it
// on. Large enough for the structure on every Windows target.
struct StartupInfo {
  alignas(8) unsigned char bytes[128];
};

// GetStartupInfoA: the calling process's own startup information.
void get_startup_info(StartupInfo& info);

// PROCESS_INFORMATION.
struct ProcessInformation {
  Handle hProcess;
  Handle hThread;
  std::uint32_t dwProcessId;
  std::uint32_t dwThreadId;
};

constexpr std::uint32_t kNormalPriorityClass = 0x20u;
constexpr std::uint32_t kCreateNewConsole = 0x10u;
constexpr std::uint32_t kDetachedProcess = 0x8u;
constexpr std::uint32_t kCreateNoWindow = 0x08000000u;
constexpr std::uint32_t kCreateSuspended = 0x4u;  // its first thread waits for resume_thread

// CreateProcessA with no process or thread security attributes and no
// environment block, so that the child gets the caller's environment; its
// current directory is the one given (the caller's when null). The command
// line must be writable, as CreateProcessA may change it in place for a
// moment. False when no process was created.
bool create_process(const char* applicationName, char* commandLine, bool inheritHandles,
                    std::uint32_t creationFlags, const char* currentDirectory,
                    const StartupInfo& startupInfo, ProcessInformation& information);

// ResumeThread: lets a thread created suspended run. False when it failed.
bool resume_thread(Handle thread);

// WaitForSingleObject on a process handle: kWaitObject0 once the process has
// ended (at once when it already had), kWaitTimeout while it still runs after
// timeoutMs, kWaitFailed when the handle is no open process handle.
constexpr std::uint32_t kWaitObject0 = 0;
constexpr std::uint32_t kWaitTimeout = 0x102u;
constexpr std::uint32_t kWaitFailed = 0xFFFFFFFFu;
std::uint32_t wait_for_process(Handle process, std::uint32_t timeoutMs);

// GetExitCodeProcess: the process's exit code once it has ended (an
// exception's code, such as 0xC0000005, when it crashed). False when the
// handle is no open process handle or the process still runs.
bool get_process_exit_code(Handle process, std::uint32_t& exitCode);

// TerminateProcess: has the process ended with this exit code. The end takes
// effect a moment later; wait for it. False when the process could not be
// ended (it may have ended by itself already).
bool terminate_process(Handle process, std::uint32_t exitCode);

// CreateJobObjectA (no security attributes, no name) set up with
// SetInformationJobObject for JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE: when the
// last handle to the job closes, also because the process that held it has
// ended in whatever way, every process in the job is ended. kNullHandle when
// no such job could be made.
Handle create_kill_on_close_job();

// AssignProcessToJobObject. False when the process could not be put in the
// job (it may be in a job that allows no other).
bool assign_process_to_job(Handle job, Handle process);

}  // namespace platform
