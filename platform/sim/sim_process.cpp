// Simulated process creation: records every launch and gives each child the
// console window a test asks for.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"
#include "platform/sim/sim_service.h"

namespace {

using sim::internal::HandleKind;

struct Processes {
  bool createFails = false;
  int startupRequests = 0;
  platform::StartupInfo lastStartupInfo{};
  std::vector<sim::ProcessLaunch> launches;
  std::function<void(const sim::ProcessLaunch&)> observer;
  sim::ChildWindow childWindow;
  int nextObject = 1;
};

Processes& processes() {
  static Processes state;
  return state;
}

void reset_processes() {
  processes() = Processes{};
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

// The child's console window: titled when it opens, gone when the child ends.
void give_child_window(const sim::ChildWindow& wanted) {
  if (!wanted.opens) return;
  auto shown = std::make_shared<int>(-1);  // the window's number; -2 once the child ended
  auto open = [shown, wanted] {
    if (*shown == -1) *shown = sim::open_window(wanted.title);
  };
  const std::uint64_t nowMs = sim::now_us() / 1000;
  if (wanted.opensAtMs <= nowMs) {
    open();
  } else {
    sim::schedule_at_us(wanted.opensAtMs * 1000, open);
  }
  if (wanted.closesAtMs == sim::kNever) return;
  sim::schedule_at_us(wanted.closesAtMs * 1000, [shown] {
    if (*shown >= 0) sim::close_window(*shown);
    *shown = -2;  // the child has ended: no window opens any more
  });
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
bool process_handle_open(platform::Handle handle) {
  int object = 0;
  return sim::internal::find_handle(handle, HandleKind::kOther, object);
}
void set_child_window(const ChildWindow& window) {
  processes().childWindow = window;
}

}  // namespace sim

namespace platform {

void get_startup_info(StartupInfo& info) {
  Processes& p = processes();
  fill_startup_info(p.lastStartupInfo, ++p.startupRequests);
  info = p.lastStartupInfo;
}

bool create_process(const char* applicationName, char* commandLine, bool inheritHandles,
                    std::uint32_t creationFlags, const StartupInfo& startupInfo,
                    ProcessInformation& information) {
  Processes& p = processes();
  sim::ProcessLaunch launch{};
  launch.atUs = sim::now_us();
  launch.applicationNameNull = applicationName == nullptr;
  launch.commandLine = commandLine != nullptr ? commandLine : "";
  launch.programPath =
      applicationName != nullptr ? applicationName : program_path(launch.commandLine);
  launch.inheritHandles = inheritHandles;
  launch.creationFlags = creationFlags;
  launch.startupInfoFromCaller =
      p.startupRequests > 0 &&
      std::memcmp(startupInfo.bytes, p.lastStartupInfo.bytes, sizeof startupInfo.bytes) == 0;
  information = ProcessInformation{};
  const bool created = !p.createFails && sim::file_exists(launch.programPath);
  if (created) {
    const int object = p.nextObject++;
    launch.process = sim::internal::new_handle(HandleKind::kOther, object);
    launch.thread = sim::internal::new_handle(HandleKind::kOther, object);
    information = ProcessInformation{launch.process, launch.thread,
                                     static_cast<std::uint32_t>(1000 + 4 * object),
                                     static_cast<std::uint32_t>(1002 + 4 * object)};
    give_child_window(p.childWindow);
  }
  p.launches.push_back(launch);
  if (p.observer) p.observer(launch);
  return created;
}

}  // namespace platform
