// The program's own path and file copies over the simulated file system.
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/settings_file.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace {

constexpr char kDefaultProgramPath[] = "C:\\sim\\program.exe";

std::string& program_path() {
  static std::string path = kDefaultProgramPath;
  return path;
}

void reset_settings_file() {
  program_path() = kDefaultProgramPath;
}
const sim::ResetHook settingsFileReset(reset_settings_file);

bool fail(long error) {
  sim::internal::set_last_error(static_cast<std::uint32_t>(error));
  return false;
}

}  // namespace

namespace sim {

void set_program_path(const std::string& path) {
  program_path() = path;
}

}  // namespace sim

namespace platform {

std::uint32_t get_program_path(char* buffer, std::uint32_t size) {
  const std::string& path = program_path();
  if (path.size() + 1 > size) return 0;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<std::uint32_t>(path.size());
}

bool copy_file(const char* from, const char* to) {
  if (!sim::file_exists(from)) return fail(kErrorFileNotFound);
  const std::string bytes = sim::read_whole_file(from);
  const Handle file = create_file(to, kGenericWrite, 0, kCreateAlways, kFileAttributeNormal);
  if (file == kInvalidHandle) return false;  // the error is create_file's
  std::uint32_t written = 0;
  const bool ok = write_file(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()), written);
  close_handle(file);
  return ok && written == bytes.size();
}

}  // namespace platform
