// The simulated set-time privilege and Windows Time service.
#include "platform/sim/sim_time_rights.h"

#include <cctype>
#include <map>
#include <string>

#include "platform/sim/sim.h"

namespace {

struct TimeRights {
  bool privilegeHeld = true;
  platform::TimeServiceState service = platform::TimeServiceState::kStopped;
  std::map<std::string, platform::ServiceState> services;  // by the name in lower case
};

TimeRights& rights() {
  static TimeRights state;
  return state;
}

void reset_rights() {
  rights() = TimeRights{};
}
const sim::ResetHook rightsReset(reset_rights);

std::string Lower(const char* name) {
  std::string lower;
  for (const char* p = name; *p != '\0'; ++p) {
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  }
  return lower;
}

}  // namespace

namespace sim {

void set_set_time_privilege(bool held) {
  rights().privilegeHeld = held;
}

void set_time_service_state(platform::TimeServiceState state) {
  rights().service = state;
}

void set_service_state(const char* name, platform::ServiceState state) {
  rights().services[Lower(name)] = state;
}

}  // namespace sim

namespace platform {

bool holds_set_time_privilege() {
  return rights().privilegeHeld;
}

TimeServiceState time_service_state() {
  return rights().service;
}

ServiceState service_state(const char* name) {
  const auto found = rights().services.find(Lower(name));
  return found == rights().services.end() ? ServiceState::kNotInstalled : found->second;
}

}  // namespace platform
