// Controls of the simulated set-time privilege and Windows Time service, for
// tests only. By default the privilege is held and the service is stopped.
#pragma once

#include "platform/time_rights.h"

namespace sim {

void set_set_time_privilege(bool held);
void set_time_service_state(platform::TimeServiceState state);

}  // namespace sim
