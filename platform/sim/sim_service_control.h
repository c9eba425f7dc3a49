// Test controls of the simulated service manager, processes and windows. The
// logic never includes this header.
//
// The simulated manager runs the service main on the caller's thread: the
// dispatcher calls it directly and returns when it has returned. Control
// requests are events on the simulated time base; they reach the handler
// while the service main sleeps, which is where the real manager's thread
// would interleave with it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/service_control.h"
#include "platform/types.h"

namespace sim {

constexpr std::uint64_t kNever = UINT64_MAX;

// --- service control manager ---

// The dispatcher fails at once, as it does for a process started from a
// command prompt.
void set_dispatcher_fails(bool fails);
int dispatcher_calls();
// The rows of the last table handed to the dispatcher, up to its null row;
// false when it had no null row within kMaxServices + 1 rows.
const std::vector<std::string>& service_table_names();
bool service_table_terminated();

// Handler registration returns a null handle.
void set_handler_registration_fails(bool fails);
// The service names of every registration asked for.
const std::vector<std::string>& handler_registrations();

// Sends a control code to the registered handler at this simulated time.
// Codes are passed whatever the service accepts, so that the handler can be
// tried with any of them.
void send_control_at_ms(std::uint64_t atMs, std::uint32_t control);
// Sends a control code to the registered handler now: the manager's thread
// may bring one in at any moment, also in the middle of a platform call of
// the service main (see set_window_lookup_observer).
void send_control_now(std::uint32_t control);

struct ControlDelivery {
  std::uint64_t atUs;
  std::uint32_t control;
  bool delivered;  // false when no handler was registered at the time
};
const std::vector<ControlDelivery>& control_deliveries();

// One call of set_service_status with the registered handle.
struct StatusReport {
  std::uint64_t atUs;
  platform::ServiceStatus status;
};
const std::vector<StatusReport>& status_reports();
// Called at each report, to look at the world as the manager receives it.
void set_status_observer(std::function<void(const StatusReport&)> observer);
// Calls of set_service_status with any other handle (they fail).
int reports_with_bad_handle();

// Every set_restart_policy call, failed ones included; they fail while the
// failure switch is set.
struct RestartPolicyCall {
  std::uint64_t atUs;
  std::string serviceName;
  platform::RestartPolicy policy;
};
const std::vector<RestartPolicyCall>& restart_policy_calls();
void set_restart_policy_fails(bool fails);
// The service's failure actions as restart_policy_present reads them: none
// at first, present once set (by an administrator, or by a successful
// set_restart_policy); the read fails while its switch is set.
void set_restart_policy_present(bool present);
void set_restart_policy_read_fails(bool fails);

// When the service main returned (kNever while it has not).
std::uint64_t service_main_returned_us();

// The service process ends at this simulated time, in the middle of whatever
// it does (a crash, or an end by Task Manager): every open handle is closed,
// as Windows closes a dead process's handles, and the call that was running
// in the service main leaves it by throwing ServiceProcessEnded, which
// comes out of the dispatcher. The manager then has no handler and no status
// handle for it; a later dispatcher call starts the service afresh.
struct ServiceProcessEnded {};
void end_service_process_at_ms(std::uint64_t atMs);

// --- processes ---

struct ProcessLaunch {
  std::uint64_t atUs;
  bool applicationNameNull;
  std::string commandLine;
  std::string programPath;  // the application name, or the command line's first token
  bool inheritHandles;
  std::uint32_t creationFlags;
  std::string currentDirectory;  // empty when the caller's was left to the child
  bool startupInfoFromCaller;    // bytes exactly as get_startup_info gave them
  platform::Handle process;      // kNullHandle when creation failed
  platform::Handle thread;
};
// Every create_process call, failed ones included. A launch fails when the
// program file (the application name, or else the command line's first
// token, in quotation marks or up to the first blank) is missing from the simulated file system, or
// while the failure switch is set.
const std::vector<ProcessLaunch>& process_launches();
void set_create_process_fails(bool fails);
// Called at each launch, before create_process returns, to look at the world
// as the child finds it.
void set_launch_observer(std::function<void(const ProcessLaunch&)> observer);
int startup_info_requests();
// Whether a process or thread handle of a created child is still open.
bool process_handle_open(platform::Handle handle);

// The console window of each child started from now on: it gets its title at
// opensAtMs (at once when that has passed) and goes, with its child, at
// closesAtMs. By default every child opens a window titled "Tockwise" at once
// and keeps it, and runs until it is terminated.
//
// A child given endsOnFile looks for that file every filePollMs from its
// start, as Tockwise looks for its flag file once a pass, and ends (its window
// with it) at the first look that can open the file without sharing.
struct ChildWindow {
  bool opens = true;
  std::string title = "Tockwise";
  std::uint64_t opensAtMs = 0;
  std::uint64_t closesAtMs = kNever;
  std::uint32_t closeExitCode = 0;  // the exit code of that end (a crash's, say)
  std::string endsOnFile;
  std::uint64_t filePollMs = 1000;
};
void set_child_window(const ChildWindow& window);

// Every create_kill_on_close_job fails.
void set_job_creation_fails(bool fails);
// Every resume_thread fails. A child created suspended starts its life (its
// window, its looks, its end) only when resumed.
void set_resume_fails(bool fails);
// Whether the child has started running, and whether it was in a job then.
bool child_started(platform::Handle process);
bool child_started_in_job(platform::Handle process);
// Children started and not yet ended.
int children_running();

// How a created child ended, found by the process handle create_process gave
// (open or closed since): when (kNever while it runs, or for a handle that
// named no child), whether terminate_process ended it, and its exit code.
struct ChildEnd {
  std::uint64_t atUs = kNever;
  bool terminated = false;
  std::uint32_t exitCode = 0;
};
ChildEnd child_end(platform::Handle process);

// --- windows ---

// Opens a top-level window with this title; returns its number.
int open_window(const std::string& title, const std::string& className = "ConsoleWindowClass");
void close_window(int window);

struct WindowLookup {
  std::uint64_t atUs;
  bool classNull;
  std::string className;
  std::string title;
  bool found;
};
const std::vector<WindowLookup>& window_lookups();
// Called at each lookup once its answer is known, before find_window returns
// it: the moment a control request may come in while the window is looked up.
void set_window_lookup_observer(std::function<void(const WindowLookup&)> observer);

}  // namespace sim
