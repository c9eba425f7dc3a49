// The simulated Windows Event Log: keeps every event it is given.
#include "platform/sim/sim_windows_event_log.h"

#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace {

std::vector<sim::ReportedEvent> events;
bool fails = false;

void reset_event_log() {
  events.clear();
  fails = false;
}

const sim::ResetHook eventLogReset(reset_event_log);

}  // namespace

namespace sim {

const std::vector<ReportedEvent>& reported_events() {
  return events;
}

void set_event_log_fails(bool fail) {
  fails = fail;
}

}  // namespace sim

namespace platform {

bool report_event(EventLevel level, std::uint32_t eventId, const char* text) {
  if (fails) {
    sim::internal::set_last_error(1502);  // ERROR_LOG_FILE_FULL
    return false;
  }
  events.push_back(sim::ReportedEvent{level, eventId, text});
  return true;
}

}  // namespace platform
