// The simulated record of the steered rate and the steering mark.
#include "platform/sim/sim_rate_record.h"

#include "platform/sim/sim.h"
#include "platform/types.h"

namespace {

struct RecordState {
  bool present = false;
  platform::RateRecord record{};
  int writes = 0;
  long writeError = platform::kErrorSuccess;
  bool markHere = false;
  bool markElsewhere = false;
};

RecordState& state() {
  static RecordState s;
  return s;
}

void reset_record() {
  state() = RecordState{};
}
const sim::ResetHook recordReset(reset_record);

}  // namespace

namespace sim {

void set_rate_record(const platform::RateRecord& record) {
  state().present = true;
  state().record = record;
}

bool rate_record_present() {
  return state().present;
}

platform::RateRecord rate_record() {
  return state().record;
}

int rate_record_writes() {
  return state().writes;
}

void set_rate_record_error(long error) {
  state().writeError = error;
}

void set_steering_mark_held_elsewhere(bool held) {
  state().markElsewhere = held;
}

bool steering_mark_held_here() {
  return state().markHere;
}

}  // namespace sim

namespace platform {

long write_rate_record(const RateRecord& record) {
  ++state().writes;
  if (state().writeError != kErrorSuccess) return state().writeError;
  sim::set_rate_record(record);
  return kErrorSuccess;
}

long read_rate_record(RateRecord& record) {
  if (!state().present) return kErrorFileNotFound;
  record = state().record;
  return kErrorSuccess;
}

long erase_rate_record() {
  state().present = false;
  return kErrorSuccess;
}

bool hold_steering_mark() {
  state().markHere = true;
  return true;
}

void let_go_of_steering_mark() {
  state().markHere = false;
}

bool steering_mark_held() {
  return state().markHere || state().markElsewhere;
}

}  // namespace platform
