// Simulated processes: records every launch, gives each child the console
// window and the end a test asks for, and waits for and terminates children
// on the simulated time base; kill-on-close jobs end their children when
// their handle closes.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"
#include "platform/sim/sim_service_control.h"

namespace {

using sim::internal::HandleKind;

// One created child: its handles, its window and how it ended.
struct Child {
  platform::Handle process = platform::kNullHandle;
  int window = -1;         // the window's number while it is open
  bool ended = false;      // no window opens any more
  bool suspended = false;  // created suspended and not yet resumed: nothing of it runs
  bool started = false;
  bool inJobAtStart = false;
  sim::ChildWindow wanted;
  sim::ChildEnd end;
};

// A kill-on-close job: the children assigned to it, by index.
struct Job {
  std::vector<std::size_t> children;
};

struct Processes {
  bool createFails = false;
  bool jobsFail = false;
  bool resumeFails = false;
  std::vector<Job> jobs;  // job n has the object number n + 1
  int startupRequests = 0;
  platform::StartupInfo lastStartupInfo{};
  std::vector<sim::ProcessLaunch> launches;
  std::function<void(const sim::ProcessLaunch&)> observer;
  sim::ChildWindow childWindow;
  std::vector<Child> children;  // child n has the object number n + 1
};

Processes& processes() {
  static Processes state;
  return state;
}

bool close_job(int object);

void reset_processes() {
  processes() = Processes{};
  sim::internal::register_closer(HandleKind::kJob, close_job);
}

const sim::ResetHook processesReset(reset_processes);

// A pattern that no zeroed or default structure has, different for each call.
void fill_startup_info(platform::StartupInfo& info, int serial) {
  for (std::size_t i = 0; i < sizeof info.bytes; ++i) {
    info.bytes[i] = static_cast<unsigned char>(0xA5 ^ (i * 7) ^ static_cast<std::size_t>(serial));
  }
}

// The program file a command line names: its first token, in quotation
// marks or up to the first blank.
std::string program_path(const std::string& commandLine) {
  if (!commandLine.empty() && commandLine[0] == '"') {
    const std::size_t end = commandLine.find('"', 1);
    return commandLine.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  }
  return commandLine.substr(0, commandLine.find(' '));
}

// The child a process handle names; null for any other handle, thread
// handles included.
Child* child_of(platform::Handle process) {
  for (Child& child : processes().children) {
    if (child.process == process) return &child;
  }
  return nullptr;
}

void end_child(std::size_t index, bool terminated, std::uint32_t exitCode) {
  Child& child = processes().children[index];
  if (child.ended) return;
  child.ended = true;
  child.end = sim::ChildEnd{sim::now_us(), terminated, exitCode};
  if (child.window >= 0) sim::close_window(child.window);
  child.window = -1;
}

void open_child_window(std::size_t index, const std::string& title) {
  Child& child = processes().children[index];
  if (!child.ended && child.window < 0) child.window = sim::open_window(title);
}

// The last (and only) handle of the job closed: its children end, as
// terminated ones. The exit code Windows gives them is not modelled.
bool close_job(int object) {
  for (const std::size_t index : processes().jobs[static_cast<std::size_t>(object - 1)].children) {
    end_child(index, true, 0);
  }
  return true;
}

// Opened without sharing, as Tockwise opens its flag file.
bool file_opens(const std::string& path) {
  const platform::Handle file = sim::open_as_other_process(path, platform::kGenericRead, 0);
  if (file == platform::kInvalidHandle) return false;
  platform::close_handle(file);
  return true;
}

void poll_file(std::size_t index, const sim::ChildWindow& wanted) {
  if (processes().children[index].ended) return;
  if (file_opens(wanted.endsOnFile)) {
    end_child(index, false, 0);
    return;
  }
  sim::schedule_at_us(sim::now_us() + wanted.filePollMs * 1000,
                      [index, wanted] { poll_file(index, wanted); });
}

bool in_a_job(std::size_t index) {
  for (const Job& job : processes().jobs) {
    for (const std::size_t member : job.children) {
      if (member == index) return true;
    }
  }
  return false;
}

// The child's life as the test asked for it: its window, its own end and its
// looks for a file.
void start_child(std::size_t index, const sim::ChildWindow& wanted) {
  Child& started = processes().children[index];
  started.started = true;
  started.inJobAtStart = in_a_job(index);
  const std::uint64_t nowMs = sim::now_us() / 1000;
  if (wanted.opens) {
    const std::string title = wanted.title;
    if (wanted.opensAtMs <= nowMs) {
      open_child_window(index, title);
    } else {
      sim::schedule_at_us(wanted.opensAtMs * 1000,
                          [index, title] { open_child_window(index, title); });
    }
  }
  if (wanted.closesAtMs != sim::kNever) {
    const std::uint32_t code = wanted.closeExitCode;
    sim::schedule_at_us(wanted.closesAtMs * 1000, [index, code] { end_child(index, false, code); });
  }
  if (!wanted.endsOnFile.empty()) {
    sim::schedule_at_us(sim::now_us() + wanted.filePollMs * 1000,
                        [index, wanted] { poll_file(index, wanted); });
  }
}

}  // namespace

namespace sim {

const std::vector<ProcessLaunch>& process_launches() {
  return processes().launches;
}
void set_create_process_fails(bool fails) {
  processes().createFails = fails;
}
void set_launch_observer(std::function<void(const ProcessLaunch&)> observer) {
  processes().observer = std::move(observer);
}
int startup_info_requests() {
  return processes().startupRequests;
}
ChildEnd child_end(platform::Handle process) {
  const Child* child = child_of(process);
  return child != nullptr ? child->end : ChildEnd{};
}
bool process_handle_open(platform::Handle handle) {
  int object = 0;
  return sim::internal::find_handle(handle, HandleKind::kOther, object);
}
void set_child_window(const ChildWindow& window) {
  processes().childWindow = window;
}
void set_job_creation_fails(bool fails) {
  processes().jobsFail = fails;
}
void set_resume_fails(bool fails) {
  processes().resumeFails = fails;
}
bool child_started_in_job(platform::Handle process) {
  const Child* child = child_of(process);
  return child != nullptr && child->started && child->inJobAtStart;
}
bool child_started(platform::Handle process) {
  const Child* child = child_of(process);
  return child != nullptr && child->started;
}
int children_running() {
  int running = 0;
  for (const Child& child : processes().children) running += child.ended ? 0 : 1;
  return running;
}

}  // namespace sim

namespace platform {

void get_startup_info(StartupInfo& info) {
  Processes& p = processes();
  fill_startup_info(p.lastStartupInfo, ++p.startupRequests);
  info = p.lastStartupInfo;
}

bool create_process(const char* applicationName, char* commandLine, bool inheritHandles,
                    std::uint32_t creationFlags, const char* currentDirectory,
                    const StartupInfo& startupInfo, ProcessInformation& information) {
  Processes& p = processes();
  sim::ProcessLaunch launch{};
  launch.atUs = sim::now_us();
  launch.applicationNameNull = applicationName == nullptr;
  launch.commandLine = commandLine != nullptr ? commandLine : "";
  launch.programPath =
      applicationName != nullptr ? applicationName : program_path(launch.commandLine);
  launch.inheritHandles = inheritHandles;
  launch.creationFlags = creationFlags;
  launch.currentDirectory = currentDirectory != nullptr ? currentDirectory : "";
  launch.startupInfoFromCaller =
      p.startupRequests > 0 &&
      std::memcmp(startupInfo.bytes, p.lastStartupInfo.bytes, sizeof startupInfo.bytes) == 0;
  information = ProcessInformation{};
  const bool created = !p.createFails && sim::file_exists(launch.programPath);
  if (created) {
    const int object = static_cast<int>(p.children.size()) + 1;
    launch.process = sim::internal::new_handle(HandleKind::kOther, object);
    launch.thread = sim::internal::new_handle(HandleKind::kOther, object);
    information = ProcessInformation{launch.process, launch.thread,
                                     static_cast<std::uint32_t>(1000 + 4 * object),
                                     static_cast<std::uint32_t>(1002 + 4 * object)};
    Child child;
    child.process = launch.process;
    child.wanted = p.childWindow;
    child.suspended = (creationFlags & kCreateSuspended) != 0;
    p.children.push_back(child);
    if (!child.suspended) start_child(p.children.size() - 1, p.childWindow);
  } else {
    // A missing program file gives ERROR_FILE_NOT_FOUND; the failure
    // switch plays a refusal (ERROR_ACCESS_DENIED).
    sim::internal::set_last_error(p.createFails ? 5 : 2);
  }
  p.launches.push_back(launch);
  if (p.observer) p.observer(launch);
  return created;
}

bool resume_thread(Handle thread) {
  int object = 0;
  if (processes().resumeFails || !sim::internal::find_handle(thread, HandleKind::kOther, object) ||
      object < 1 || static_cast<std::size_t>(object) > processes().children.size()) {
    sim::internal::set_last_error(static_cast<std::uint32_t>(kErrorInvalidHandle));
    return false;
  }
  const std::size_t index = static_cast<std::size_t>(object - 1);
  Child& child = processes().children[index];
  if (!child.suspended) return true;
  child.suspended = false;
  if (!child.ended) start_child(index, child.wanted);
  return true;
}

std::uint32_t wait_for_process(Handle process, std::uint32_t timeoutMs) {
  int object = 0;
  Child* child = child_of(process);
  if (child == nullptr || !sim::internal::find_handle(process, HandleKind::kOther, object)) {
    return kWaitFailed;
  }
  const std::size_t index = static_cast<std::size_t>(object - 1);
  const bool ended =
      sim::internal::advance_until_us(sim::now_us() + std::uint64_t{timeoutMs} * 1000,
                                      [index] { return processes().children[index].ended; });
  return ended ? kWaitObject0 : kWaitTimeout;
}

bool get_process_exit_code(Handle process, std::uint32_t& exitCode) {
  int object = 0;
  Child* child = child_of(process);
  if (child == nullptr || !sim::internal::find_handle(process, HandleKind::kOther, object) ||
      !child->ended) {
    return false;
  }
  exitCode = child->end.exitCode;
  return true;
}

bool terminate_process(Handle process, std::uint32_t exitCode) {
  int object = 0;
  Child* child = child_of(process);
  if (child == nullptr || !sim::internal::find_handle(process, HandleKind::kOther, object) ||
      child->ended) {
    return false;
  }
  end_child(static_cast<std::size_t>(object - 1), true, exitCode);
  return true;
}

Handle create_kill_on_close_job() {
  Processes& p = processes();
  if (p.jobsFail) return kNullHandle;
  p.jobs.push_back(Job{});
  return sim::internal::new_handle(HandleKind::kJob, static_cast<int>(p.jobs.size()));
}

bool assign_process_to_job(Handle job, Handle process) {
  int jobObject = 0;
  int childObject = 0;
  if (!sim::internal::find_handle(job, HandleKind::kJob, jobObject) ||
      child_of(process) == nullptr ||
      !sim::internal::find_handle(process, HandleKind::kOther, childObject)) {
    return false;
  }
  processes().jobs[static_cast<std::size_t>(jobObject - 1)].children.push_back(
      static_cast<std::size_t>(childObject - 1));
  return true;
}

}  // namespace platform
