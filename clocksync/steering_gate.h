// What may keep the clock from being steered, looked at before steering
// starts (and the Windows Time service every minute after), with the words
// for each case.
#pragma once

#include <cstddef>
#include <cstdint>

#include "clocksync/settings/time_service_role.h"
#include "clocksync/steering_lines.h"

// Windows 7 and Vista lose adjustments that differ from the increment by
// fewer than 16 units (a documented fault of theirs), and a locked clock
// needs just those: false, with the refusal's line, before Windows 8.
bool WindowsSteersSmallRates(SteeringLine& line);

// False, with the refusal's line, for an increment that no rate can be
// counted in (usable_increment.h).
bool IncrementSteerable(std::uint32_t increment, SteeringLine& line);

// Whether steering may go on beside the Windows Time service in this role;
// the line says which case was seen (a refusal, or why steering goes on
// beside a running service), and is empty when there is nothing to say.
bool TimeServiceAllowsSteering(TimeServiceRole role, SteeringLine& line);
