// Test controls of the simulated Windows Event Log: every event written, in
// order, and a switch that makes the writes fail (no source, a full log).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/windows_event_log.h"

namespace sim {

struct ReportedEvent {
  platform::EventLevel level;
  std::uint32_t eventId;
  std::string text;
};

const std::vector<ReportedEvent>& reported_events();
void set_event_log_fails(bool fails);
// Called with each event once it is kept (a stop may be sent from there, as
// the manager's thread may bring one in while the event is written).
void set_event_observer(std::function<void(const ReportedEvent&)> observer);

}  // namespace sim
