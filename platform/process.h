// Processes: the caller's startup information and starting a program.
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

// CreateProcessA with no process or thread security attributes, no
// environment block and no current directory, so that the child gets the
// caller's. The command line must be writable, as CreateProcessA may change
// it in place for a moment. False when no process was created.
bool create_process(const char* applicationName, char* commandLine, bool inheritHandles,
                    std::uint32_t creationFlags, const StartupInfo& startupInfo,
                    ProcessInformation& information);

}  // namespace platform
