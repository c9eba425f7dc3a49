// Processes on Win32: the caller's startup information, starting a program,
// waiting for its end and ending it; kill-on-close jobs.
#include <windows.h>

#include <cstring>

#include "platform/process.h"

static_assert(sizeof(STARTUPINFOA) <= sizeof(platform::StartupInfo::bytes),
              "StartupInfo must hold a whole STARTUPINFOA");
static_assert(platform::kCreateSuspended == CREATE_SUSPENDED, "the creation flag is Win32's");
static_assert(platform::kWaitObject0 == WAIT_OBJECT_0 && platform::kWaitTimeout == WAIT_TIMEOUT &&
                  platform::kWaitFailed == WAIT_FAILED,
              "the wait results are Win32's");

namespace platform {

void get_startup_info(StartupInfo& info) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  GetStartupInfoA(&startup);
  std::memset(info.bytes, 0, sizeof info.bytes);
  std::memcpy(info.bytes, &startup, sizeof startup);
}

bool create_process(const char* applicationName, char* commandLine, bool inheritHandles,
                    std::uint32_t creationFlags, const char* currentDirectory,
                    const StartupInfo& startupInfo, ProcessInformation& information) {
  STARTUPINFOA startup;
  std::memcpy(&startup, startupInfo.bytes, sizeof startup);
  PROCESS_INFORMATION created{};
  const BOOL ok =
      CreateProcessA(applicationName, commandLine, nullptr, nullptr, inheritHandles ? TRUE : FALSE,
                     creationFlags, nullptr, currentDirectory, &startup, &created);
  information.hProcess = reinterpret_cast<Handle>(created.hProcess);
  information.hThread = reinterpret_cast<Handle>(created.hThread);
  information.dwProcessId = created.dwProcessId;
  information.dwThreadId = created.dwThreadId;
  return ok != 0;
}

bool resume_thread(Handle thread) {
  return ResumeThread(reinterpret_cast<HANDLE>(thread)) != static_cast<DWORD>(-1);
}

std::uint32_t wait_for_process(Handle process, std::uint32_t timeoutMs) {
  return WaitForSingleObject(reinterpret_cast<HANDLE>(process), timeoutMs);
}

bool get_process_exit_code(Handle process, std::uint32_t& exitCode) {
  DWORD code = 0;
  if (!GetExitCodeProcess(reinterpret_cast<HANDLE>(process), &code) || code == STILL_ACTIVE) {
    return false;
  }
  exitCode = code;
  return true;
}

bool terminate_process(Handle process, std::uint32_t exitCode) {
  return TerminateProcess(reinterpret_cast<HANDLE>(process), exitCode) != 0;
}

Handle create_kill_on_close_job() {
  const HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (job == nullptr) return kNullHandle;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    return kNullHandle;
  }
  return reinterpret_cast<Handle>(job);
}

bool assign_process_to_job(Handle job, Handle process) {
  return AssignProcessToJobObject(reinterpret_cast<HANDLE>(job),
                                  reinterpret_cast<HANDLE>(process)) != 0;
}

}  // namespace platform
