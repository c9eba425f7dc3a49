// The simulated Windows Event Log: keeps every event it is given.
#include "platform/sim/sim_windows_event_log.h"

#include <functional>
#include <utility>

#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace {

std::vector<sim::ReportedEvent> events;
bool fails = false;
std::function<void(const sim::ReportedEvent&)> observer;

void reset_event_log() {
  events.clear();
  fails = false;
  observer = nullptr;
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

void set_event_observer(std::function<void(const ReportedEvent&)> fn) {
  observer = std::move(fn);
}

}  // namespace sim

namespace platform {

bool report_event(EventLevel level, std::uint32_t eventId, const char* text) {
  if (fails) {
    sim::internal::set_last_error(1502);  // ERROR_LOG_FILE_FULL
    return false;
  }
  events.push_back(sim::ReportedEvent{level, eventId, text});
  if (observer) observer(events.back());
  return true;
}

}  // namespace platform
