// The diagnostics' look at the receiver's date. Whenever the receiver sends a
// new date (RMC with status A, or ZDA, checksum right), it is compared with
// the PC's: a difference of a day or more is named, and named again only when
// it changes (after the dates agreed, a new difference is new); a date moved
// forward by 1024 weeks, or refused, is named once a run.
#pragma once

#include "clocksync/diagnostics/diagnostic_lines.h"
#include "platform/clock.h"

// Starts afresh: nothing seen, nothing named.
void StartDateCheck();

// The line due now, if any; pcNow is the PC clock read for this pass. A line
// once due stays due until DateLineWritten.
bool DateLineDue(const platform::SystemTime& pcNow, DiagnosticLine& line);
void DateLineWritten();
