// Controls of the simulated set-time privilege and services, for tests only.
// By default the privilege is held, the Windows Time service is stopped and
// no other service is installed.
#pragma once

#include "platform/time_rights.h"

namespace sim {

void set_set_time_privilege(bool held);
void set_time_service_state(platform::TimeServiceState state);
// Any other service, by its name (case does not matter).
void set_service_state(const char* name, platform::ServiceState state);

}  // namespace sim
