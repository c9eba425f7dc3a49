// Test controls of the simulated Windows Event Log: every event written, in
// order, and a switch that makes the writes fail (no source, a full log).
#pragma once

#include <cstdint>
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

}  // namespace sim
