// Launching Tockwise in service mode.
#include <cstring>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "service/service.h"
#include "service/service_events.h"
#include "service/service_status.h"

namespace {

constexpr std::size_t kValueSize = 512;        // the InstallPath value with its zero
constexpr std::size_t kCommandLineSize = 512;  // the child's command line with its zero
const char kFlagFileName[] = "Shutdown.flg";
const char kProgramFileName[] = "Tockwise.exe";
constexpr std::uint32_t kNotResumedExitCode = 1;

// InstallPath under HKLM\SOFTWARE\Marlwick\Tockwise. False when the key or
// value is missing, is no string, is empty or does not fit the buffer.
bool ReadInstallPath(char (&value)[kValueSize]) {
  platform::Handle key = platform::kNullHandle;
  if (platform::reg_open_key(platform::kHkeyLocalMachine, "SOFTWARE\\Marlwick", 0,
                             platform::kKeyQueryValue, key) != platform::kErrorSuccess) {
    return false;
  }
  std::uint32_t size = sizeof value;
  const long result =
      platform::reg_get_value(key, "Tockwise", "InstallPath", platform::kRrfRtRegSz, value, size);
  platform::reg_close_key(key);
  // RegGetValueA terminates the strings it returns; looking for the zero
  // keeps every later strlen inside the buffer all the same.
  return result == platform::kErrorSuccess && size <= sizeof value &&
         std::memchr(value, '\0', size) != nullptr && value[0] != '\0';
}

// Appends text behind what the buffer holds; false, leaving the buffer as it
// was, when it does not fit with its terminating zero.
bool AppendText(char* buffer, std::size_t size, const char* text) {
  const std::size_t used = std::strlen(buffer);
  const std::size_t length = std::strlen(text);
  if (used + length + 1 > size) return false;
  std::memcpy(buffer + used, text, length + 1);
  return true;
}

// The directory and the file name with nothing between: the value ends in a
// backslash.
bool BuildFlagPath(const char* directory, char (&flagPath)[kMaxPath]) {
  flagPath[0] = '\0';
  return AppendText(flagPath, sizeof flagPath, directory) &&
         AppendText(flagPath, sizeof flagPath, kFlagFileName);
}

// The program's path in quotation marks, so that a blank in the directory
// neither splits it nor hides the "@" from the child.
bool BuildCommandLine(const char* directory, char (&commandLine)[kCommandLineSize]) {
  commandLine[0] = '\0';
  return AppendText(commandLine, sizeof commandLine, "\"") &&
         AppendText(commandLine, sizeof commandLine, directory) &&
         AppendText(commandLine, sizeof commandLine, kProgramFileName) &&
         AppendText(commandLine, sizeof commandLine, "\" @");
}

// The child is held in a job that ends it when the service's handle to the
// job closes, also when the service process dies (a crash, Task Manager),
// as Windows then closes its handles: no Tockwise outlives its service, and
// the recovery's restart finds the port and the log free. Where no job can
// be had, the child runs unheld as before.
platform::Handle HoldInJob(platform::Handle process) {
  const platform::Handle job = platform::create_kill_on_close_job();
  if (job == platform::kNullHandle) return platform::kNullHandle;
  if (!platform::assign_process_to_job(job, process)) {
    platform::close_handle(job);  // empty: ends nothing
    return platform::kNullHandle;
  }
  return job;
}

// The service stops with the error the launch failed with; a failure that
// left no error still stops it failed.
std::uint32_t LaunchFailure(std::uint32_t error) {
  return error != platform::kNoError ? error : kChildEnded;
}

// The child is created suspended and runs only once it is in the job, so
// that not even a moment of it runs outside. A child that cannot be resumed
// would never run: it is ended, and the launch has failed. The error the
// launch failed with, kNoError when the child runs.
std::uint32_t LaunchChild(const char* installPath, char* commandLine) {
  platform::StartupInfo startupInfo;
  platform::get_startup_info(startupInfo);
  platform::ProcessInformation child{};
  if (!platform::create_process(nullptr, commandLine, false,
                                platform::kNormalPriorityClass | platform::kCreateSuspended,
                                installPath, startupInfo, child)) {
    const std::uint32_t error = platform::last_error();
    NoteChildNotCreated(commandLine, error);
    return LaunchFailure(error);
  }
  const platform::Handle job = HoldInJob(child.hProcess);
  const bool resumed = platform::resume_thread(child.hThread);
  const std::uint32_t error = platform::last_error();
  // The process handle lets a stop wait for the child's end; the thread's is
  // of no use once it runs.
  platform::close_handle(child.hThread);
  if (!resumed) {
    platform::terminate_process(child.hProcess, kNotResumedExitCode);
    platform::close_handle(child.hProcess);
    if (job != platform::kNullHandle) platform::close_handle(job);
    NoteChildNotCreated(commandLine, error);
    return LaunchFailure(error);
  }
  NoteChildStarted(commandLine);
  serviceState.childProcess = child.hProcess;
  serviceState.childJob = job;
  return platform::kNoError;
}

}  // namespace

std::uint32_t StartChildProgram() {
  char installPath[kValueSize] = {};
  char flagPath[kMaxPath] = {};
  char commandLine[kCommandLineSize] = {};
  // Nothing is deleted or started unless the value was read whole and both
  // texts built from it fit.
  if (!ReadInstallPath(installPath) || !BuildFlagPath(installPath, flagPath) ||
      !BuildCommandLine(installPath, commandLine)) {
    NoteInstallPathUnusable();
    return kInstallPathUnusable;
  }
  std::memcpy(serviceState.flagPath, flagPath, sizeof flagPath);
  platform::delete_file(serviceState.flagPath);
  return LaunchChild(installPath, commandLine);
}
