// The upkeep of a growing file on the simulated file system.
#include "platform/file_upkeep.h"
#include "platform/files.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace platform {

bool file_size(Handle file, std::uint64_t& size) {
  sim::internal::FileAccess access{};
  if (!sim::internal::find_file(file, access)) return false;
  size = access.bytes->size();
  return true;
}

bool read_at(Handle file, std::uint64_t offset, void* data, std::uint32_t length,
             std::uint32_t& got) {
  got = 0;
  sim::internal::FileAccess access{};
  if (!sim::internal::find_file(file, access)) return false;
  *access.position = static_cast<std::size_t>(offset);
  return read_file(file, data, length, got);
}

bool cut_file(Handle file, std::uint64_t size) {
  sim::internal::FileAccess access{};
  if (!sim::internal::find_file(file, access) || !access.writable) return false;
  access.bytes->resize(static_cast<std::size_t>(size));
  *access.writtenUnits = sim::utc_100ns();
  *access.position = static_cast<std::size_t>(size);
  return true;
}

bool replace_file(const char* from, const char* to) {
  const long error = sim::internal::rename_file(from, to);
  if (error == kErrorSuccess) return true;
  sim::internal::set_last_error(static_cast<std::uint32_t>(error));
  return false;
}

}  // namespace platform
