// The simulated Windows version.
#include "platform/sim/sim_windows_version.h"

#include "platform/sim/sim.h"

namespace {

constexpr platform::WindowsVersion kWindows10{10, 0, 19045};

platform::WindowsVersion& version() {
  static platform::WindowsVersion v = kWindows10;
  return v;
}

void reset_version() {
  version() = kWindows10;
}
const sim::ResetHook versionReset(reset_version);

}  // namespace

namespace sim {

void set_windows_version(const platform::WindowsVersion& v) {
  version() = v;
}

}  // namespace sim

namespace platform {

WindowsVersion windows_version() {
  return version();
}

}  // namespace platform
