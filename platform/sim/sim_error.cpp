// The simulated last error: each simulated call that fails sets the code the
// real call gives in that case.
#include "platform/error.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace {

std::uint32_t lastError = 0;

void reset_error() {
  lastError = 0;
}

const sim::ResetHook errorReset(reset_error);

}  // namespace

namespace sim::internal {

void set_last_error(std::uint32_t code) {
  lastError = code;
}

}  // namespace sim::internal

namespace platform {

std::uint32_t last_error() {
  return lastError;
}

}  // namespace platform
