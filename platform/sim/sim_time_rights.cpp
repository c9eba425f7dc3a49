// The simulated set-time privilege and Windows Time service.
#include "platform/sim/sim_time_rights.h"

#include "platform/sim/sim.h"

namespace {

struct TimeRights {
  bool privilegeHeld = true;
  platform::TimeServiceState service = platform::TimeServiceState::kStopped;
};

TimeRights& rights() {
  static TimeRights state;
  return state;
}

void reset_rights() {
  rights() = TimeRights{};
}
const sim::ResetHook rightsReset(reset_rights);

}  // namespace

namespace sim {

void set_set_time_privilege(bool held) {
  rights().privilegeHeld = held;
}

void set_time_service_state(platform::TimeServiceState state) {
  rights().service = state;
}

}  // namespace sim

namespace platform {

bool holds_set_time_privilege() {
  return rights().privilegeHeld;
}

TimeServiceState time_service_state() {
  return rights().service;
}

}  // namespace platform
