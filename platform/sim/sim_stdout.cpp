// Standard output of the simulated platform: kept for the tests to read.
#include <string>

#include "platform/console.h"
#include "platform/sim/sim.h"

namespace {

struct StdoutState {
  std::string text;
  int writes = 0;
};

StdoutState& out() {
  static StdoutState state;
  return state;
}

void reset_stdout() {
  out() = StdoutState{};
}
const sim::ResetHook stdoutReset(reset_stdout);

}  // namespace

namespace sim {
const std::string& stdout_text() {
  return out().text;
}
int stdout_writes() {
  return out().writes;
}
void clear_stdout() {
  out().text.clear();
}
}  // namespace sim

namespace platform {
void write_stdout(const char* text, std::uint32_t length) {
  out().text.append(text, length);
  ++out().writes;
}
}  // namespace platform
