// Handles shared by the areas of the simulated platform.
#include <map>

#include "platform/files.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace {

struct HandleEntry {
  sim::internal::HandleKind kind;
  int object;
};

struct HandleTable {
  platform::Handle next = 0x100;
  std::map<platform::Handle, HandleEntry> open;
};

HandleTable& table() {
  static HandleTable t;
  return t;
}

std::map<sim::internal::HandleKind, bool (*)(int)>& closers() {
  static std::map<sim::internal::HandleKind, bool (*)(int)> c;
  return c;
}

void reset_handles() {
  table() = HandleTable{};
}
const sim::ResetHook handlesReset(reset_handles);

}  // namespace

namespace sim::internal {

platform::Handle new_handle(HandleKind kind, int object) {
  const platform::Handle handle = table().next;
  table().next += 4;
  table().open[handle] = HandleEntry{kind, object};
  return handle;
}

bool find_handle(platform::Handle handle, HandleKind kind, int& object) {
  auto it = table().open.find(handle);
  if (it == table().open.end() || it->second.kind != kind) return false;
  object = it->second.object;
  return true;
}

void register_closer(HandleKind kind, bool (*close)(int object)) {
  closers()[kind] = close;
}

void close_all_handles() {
  while (!table().open.empty()) platform::close_handle(table().open.begin()->first);
}

}  // namespace sim::internal

namespace sim {
int open_handle_count() {
  return static_cast<int>(table().open.size());
}
}  // namespace sim

namespace platform {

bool close_handle(Handle handle) {
  auto it = table().open.find(handle);
  if (it == table().open.end()) return false;
  const HandleEntry entry = it->second;
  table().open.erase(it);
  auto closer = closers().find(entry.kind);
  return closer == closers().end() || closer->second(entry.object);
}

}  // namespace platform
